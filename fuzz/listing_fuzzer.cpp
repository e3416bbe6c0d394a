// libFuzzer target: arbitrary image bytes, length, layout, widths (fixed or following the code),
// mirror and offsets (in range or far out of it) through the size table, the decoder, the
// re-synchronising walk, the listing page and both mappings. The image is sized exactly, so
// AddressSanitizer reports any read past its end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/image.h"
#include "core/listing.h"
#include "disasm/page.h"
#include "screen/bars.h"
#include "screen/layouts.h"
#include "screen/window.h"

namespace {

struct reader {
    const std::uint8_t* p;
    std::size_t n;
    std::uint32_t take(int bytes)
    {
        std::uint32_t v = 0;
        for (int k = 0; k < bytes; ++k) {
            v = v << 8;
            if (n > 0) {
                v |= *p++;
                --n;
            }
        }
        return v;
    }
};

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

// An offset near one of the interesting places, or anywhere at all.
std::int32_t offset(reader& r)
{
    const std::uint32_t kind = r.take(1) % 4;
    const std::int32_t delta = static_cast<std::int16_t>(r.take(2));
    switch (kind) {
    case 0: return headr + delta;
    case 1: return flen + delta;
    case 2: return flen - 24 + (delta & 0x3F);
    default: return static_cast<std::int32_t>(r.take(4));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool ready = false;
    if (!ready) {
        build_windows();
        create_phantom(1, 2, 0x1F, 40, 2, win_listing);
        get_window(0, 0, win_listing);
        get_window(0, 12, win_hexedit);
        ready = true;
    }
    reader r{data, size};
    const std::uint32_t flags = r.take(1);
    headr = (flags & 1) ? 512 : 0;
    sendmode = (flags >> 1) & 1;
    p_m = (flags >> 2) & 1;
    p_x = (flags >> 3) & 1;
    hibank = static_cast<std::uint8_t>(((flags >> 4) & 3) % 3);
    cwindow = (flags >> 6) & 1;
    p_follow = (flags >> 7) & 1;
    const std::uint16_t vector = static_cast<std::uint16_t>(r.take(2));
    const std::uint32_t address = r.take(4);
    const std::int32_t top_kind = static_cast<std::int32_t>(r.take(1));
    const std::int32_t data_offset = offset(r);
    const std::int32_t top = offset(r);

    fbuffer.assign(r.p, r.p + r.n);
    fbuffer.shrink_to_fit();
    flen = static_cast<std::int32_t>(fbuffer.size());

    // The vector target lies in the ROM, or is held in the range the code-base keys keep.
    const std::int32_t v = vector_target(vector);
    check(v >= headr && (v < flen || v == headr));
    check(v == (sendmode ? headr + vector : headr + vector - 0x8000) || v <= std::max(headr, flen - 24));

    oldbase = (top_kind & 1) ? v : offset(r);
    dat_base = data_offset;
    buildtable();
    check(asmbase == oldbase && n_dis == 0 && opsize_count >= 0 && opsize_count <= opsize_filled);
    std::int64_t at = oldbase;
    for (int i = 0; i < opsize_count; ++i) {
        check(at >= 0 && at + opsize[i] <= flen && at <= flen - 4);
        at += opsize[i];
    }
    asmpage();
    check(asmoff == 0);

    // The decoder, stepping with the widths as the listing does, agrees with the table on every
    // length and on the widths in force at every entry.
    {
        std::int64_t pos = oldbase;
        widths w = top_widths();
        for (int i = 0; i < opsize_count; ++i) {
            if (p_follow) check(widths_at(i) == w);
            const decoded d = decode(pos, w.m, w.x);
            check(d.complete && d.length == opsize[i]);
            if (p_follow) w = widths_after(w, d.opcode, static_cast<std::uint8_t>(d.value));
            pos += d.length;
        }
        if (p_follow) check(widths_at(opsize_count) == w);
    }

    // A top row anywhere, then the walk after a width toggle.
    asmbase = top;
    asmpage();
    p_m ^= (top_kind >> 1) & 1;
    p_x ^= (top_kind >> 2) & 1;
    resync();
    check(asmoff == 0 && n_dis >= 0 && (opsize_count == 0 ? n_dis == 0 : n_dis < opsize_count));
    std::int64_t sum = oldbase;
    for (int i = 0; i < n_dis; ++i) sum += opsize[i];
    check(sum == asmbase);

    // Reverse then forward gives back an address that lies in the ROM.
    const std::uint8_t before = hibank;
    const std::int64_t f = reverse_map(address);
    const bool rom_address = sendmode == 0 ? (address & 0x8000) != 0 && address <= 0xFFFFFF : address <= 0xFFFFFF;
    if (rom_address) check(console_address(f) == address);
    if (sendmode != 0 && address > 0xFFFFFF && (address & 0xC00000) == 0) check(hibank == before);
    console_address(static_cast<std::int64_t>(top) * 4096);
    return 0;
}
