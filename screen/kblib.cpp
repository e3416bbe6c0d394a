#include "screen/kblib.h"

#include "platform/platform.h"

std::atomic<std::uint8_t> kblib_map[128];
std::uint8_t kblib_flags = 0;

void kblib_handler(std::uint8_t b)
{
    if (b == 0xE0) {
        kblib_flags |= 1;
        return;
    }
    // After the prefix, 0x2A and 0xAA are the fake left-Shift bytes that keyboards send around
    // the grey keys; every other byte lands on its ordinary entry.
    if (!((kblib_flags & 1) && (b == 0x2A || b == 0xAA)))
        kblib_map[b & 0x7F].store((b & 0x80) ? 0 : 1, std::memory_order_relaxed);
    kblib_flags &= static_cast<std::uint8_t>(~1);
}

int kblib_init()
{
    plat::current().attach_keys(kblib_handler, kblib_map);
    return 0;
}

void kblib_kill() { plat::current().attach_keys(nullptr, nullptr); }
