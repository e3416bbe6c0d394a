// The one ROM image the program works on: the file's bytes as held in memory, what it was as
// loaded, where its internal header lies, and the single place through which it is changed.
// Pure: no screen, no keys, no files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// An allocator whose new elements are left uninitialised: the image's buffer is filled by the
// read that follows, and zeroing it first would write every page of a large image twice.
template <typename T>
struct uninitialised_allocator : std::allocator<T> {
    uninitialised_allocator() = default;
    template <typename U>
    uninitialised_allocator(const uninitialised_allocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        std::construct_at(p, std::forward<Args>(args)...);
    }
};
using image_bytes = std::vector<std::uint8_t, uninitialised_allocator<std::uint8_t>>;

// ==== image.cpp: the bytes ====
extern image_bytes fbuffer;                 // the whole file, copier header included
extern bool image_loaded;                   // false until the first load (a null image)
extern std::int32_t flen;                   // length of the image in bytes
extern std::int32_t headr;                  // 0 or 512: bytes of copier header before the ROM
extern std::int32_t base;                   // file offset of the internal header, or 0
extern std::int32_t sendmode;               // 0 LoROM, 1 HiROM

// Makes `bytes` the image, as loaded: the old image and what was known of it go. The layout is
// decided afresh (detect_mapping, then form_opinion in layout_rank.cpp).
void install_image(image_bytes&& bytes);
// The same for bytes held elsewhere (a copy).
void install_image(const std::vector<std::uint8_t>& bytes);

// The byte at file offset `n`, or 0 for an offset outside the image: a header position past
// the end of a short image reads as zeros.
std::uint8_t rom_byte(std::int64_t n);
// Number of bytes of fbuffer that may be read: flen, but never more than the buffer.
std::int64_t image_end();
// True when file offsets first .. first + count - 1 all lie inside the image.
bool in_image(std::int64_t first, int count);

// The one way to change the image: `count` bytes from `data` to file offset `at`, as one step
// that undo_step takes back (when it changed anything). Bytes that would fall outside the image
// are not written; returns how many were.
std::size_t store_bytes(std::int64_t at, const std::uint8_t* data, std::size_t count);
// Takes the last step back, or brings the last step taken back again; false when there is
// none. The journal keeps the last 10000 steps; a new step forgets what redo could bring back.
bool undo_step();
bool redo_step();
std::size_t undo_count();
std::size_t redo_count();
// Counts every change of the image's bytes, a new image included: what is worked out from the
// bytes may be kept for as long as it stays the same.
std::uint64_t image_generation();

// The byte at `n` as the file held it when it was loaded (0 outside the image), and whether
// the image differs there now. Only pages that were written keep a copy, so an image that is
// only read costs no second copy.
std::uint8_t loaded_byte(std::int64_t n);
bool changed_since_load(std::int64_t n);
// The image as it was loaded, whole: a copy made for the moment it is needed.
std::vector<std::uint8_t> loaded_image();
// Whether the image differs at `n` from the file as last saved (as loaded before any save),
// and at how many bytes in all; image_saved makes the image as it is the saved state.
bool changed_since_save(std::int64_t n);
std::size_t bytes_changed();
void image_saved();

// ==== The internal header: offsets from base ====
constexpr int hdr_name = 0x00;         // 21 bytes of cartridge name
constexpr int hdr_name_length = 21;
constexpr int hdr_map_mode = 0x15;     // 0x20 LoROM, 0x21 HiROM, +0x10 for fast ROM ...
constexpr int hdr_rom_type = 0x16;     // cartridge type: ROM, RAM, SRAM, coprocessor
constexpr int hdr_rom_size = 0x17;     // ROM size as 2^n KiB
constexpr int hdr_sram_size = 0x18;    // SRAM size as 2^n KiB
constexpr int hdr_version = 0x1B;
constexpr int hdr_complement = 0x1C;   // checksum complement, 16 bits
constexpr int hdr_checksum = 0x1E;     // checksum, 16 bits
constexpr int hdr_nmi = 0x2A;          // native-mode NMI vector ($FFEA)
constexpr int hdr_reset = 0x3C;        // reset vector ($FFFC)

// A byte and a little-endian word of the internal header; 0 where it lies past the image.
std::uint8_t header_byte(int offset);
std::uint16_t header_word(int offset);
