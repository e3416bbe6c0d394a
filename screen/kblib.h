// The key-state map: one entry per PC scan code (set 1), 1 while the key is down. Every
// interactive loop polls it; the typed prompts detach it while they read characters.
#pragma once

#include <atomic>
#include <cstdint>

// 1 while the key with this make code is down; consumers read and clear entries directly.
extern std::atomic<std::uint8_t> kblib_map[128];
// Bit 0 set while the byte just received was the extended-key prefix 0xE0.
extern std::uint8_t kblib_flags;

// Attaches the key source to the map (0 on success, -1 on failure) and detaches it again.
int kblib_init();
void kblib_kill();
// Takes one byte from the key source.
void kblib_handler(std::uint8_t b);

// The scan codes that the program polls.
enum key_code : std::uint8_t {
    key_esc = 0x01,
    key_1 = 0x02, key_2 = 0x03, key_3 = 0x04, key_4 = 0x05, key_5 = 0x06,
    key_6 = 0x07, key_7 = 0x08, key_8 = 0x09, key_9 = 0x0A, key_0 = 0x0B,
    key_minus = 0x0C,
    key_equals = 0x0D,
    key_backspace = 0x0E,
    key_tab = 0x0F,
    key_w = 0x11,
    key_e = 0x12,
    key_o = 0x18,
    key_enter = 0x1C,
    key_ctrl = 0x1D,
    key_a = 0x1E,
    key_s = 0x1F,
    key_d = 0x20,
    key_f = 0x21,
    key_g = 0x22,
    key_l = 0x26,
    key_lshift = 0x2A,
    key_x = 0x2D,
    key_c = 0x2E,
    key_b = 0x30,
    key_n = 0x31,
    key_m = 0x32,
    key_rshift = 0x36,
    key_alt = 0x38,
    key_space = 0x39,
    key_f1 = 0x3B,
    key_f2 = 0x3C,
    key_f3 = 0x3D,
    key_f5 = 0x3F,
    key_f7 = 0x41,
    key_home = 0x47,
    key_up = 0x48,
    key_pgup = 0x49,
    key_left = 0x4B,
    key_right = 0x4D,
    key_end = 0x4F,
    key_down = 0x50,
    key_pgdn = 0x51,
    key_ins = 0x52,
    key_del = 0x53,
};
