// The instruction-size table: one fixed window of 8192 decoded lengths from the code base, so
// that the listing can step backwards through code that cannot be decoded backwards.
#include <algorithm>
#include <array>

#include "core/image.h"
#include "core/listing.h"
#include "core/opcodes.h"

std::uint8_t opsize[65536];
std::int32_t opsize_count = 0;

namespace {

// op_length for every opcode byte, one row per width pair (index 2 * m + x), so the scan is a
// single table look-up per instruction.
constexpr std::array<std::array<std::uint8_t, 256>, 4> lengths = [] {
    std::array<std::array<std::uint8_t, 256>, 4> t{};
    for (int mx = 0; mx < 4; ++mx)
        for (int op = 0; op < 256; ++op)
            t[mx][op] = static_cast<std::uint8_t>(op_length(static_cast<std::uint8_t>(op), mx >> 1, mx & 1));
    return t;
}();

}  // namespace

std::uint8_t opwidth[65536 + 1];

namespace {

std::uint8_t pack(widths w) { return static_cast<std::uint8_t>(w.x | w.m << 1 | (w.after_sec ? 4 : 0)); }

}  // namespace

widths widths_at(int k)
{
    const std::uint8_t v = opwidth[k];
    return {static_cast<std::uint8_t>(v >> 1 & 1), static_cast<std::uint8_t>(v & 1), (v & 4) != 0};
}

widths widths_after(widths w, std::uint8_t op, std::uint8_t b1)
{
    constexpr std::uint8_t flag_m = 0x20, flag_x = 0x10;
    switch (op) {
    case 0xC2:   // REP: the bits set in the operand become 1 in P, 16-bit registers
        if (b1 & flag_m) w.m = 1;
        if (b1 & flag_x) w.x = 1;
        break;
    case 0xE2:   // SEP: 8-bit registers
        if (b1 & flag_m) w.m = 0;
        if (b1 & flag_x) w.x = 0;
        break;
    case 0xFB:   // XCE: with carry set it enters emulation mode, where both are 8-bit
        if (w.after_sec) w.m = w.x = 0;
        break;
    default:
        break;
    }
    w.after_sec = op == 0x38;
    return w;
}

widths top_widths()
{
    if (p_follow && n_dis >= 0 && n_dis <= opsize_count) return widths_at(n_dis);
    return {static_cast<std::uint8_t>(p_m != 0), static_cast<std::uint8_t>(p_x != 0), false};
}

void buildtable()
{
    const std::int64_t end = image_end();
    const std::uint8_t* image = fbuffer.data();
    widths w{static_cast<std::uint8_t>(p_m != 0), static_cast<std::uint8_t>(p_x != 0), false};
    std::int64_t scan = oldbase;
    int i = 0;
    // An instruction gets an entry only when it starts at least 4 bytes before the end, so all
    // of it lies in the image. Entries from the first one that fails are left as they were.
    if (p_follow) {
        for (; i < opsize_filled; ++i) {
            if (scan < 0 || scan > end - 4) break;
            const std::uint8_t op = image[scan];
            opwidth[i] = pack(w);
            opsize[i] = lengths[2 * w.m + w.x][op];
            w = widths_after(w, op, image[scan + 1]);
            scan += opsize[i];
        }
    } else {
        // One pair of widths for the whole table: opwidth is not read (top_widths).
        const auto& len = lengths[2 * w.m + w.x];
        for (; i < opsize_filled; ++i) {
            if (scan < 0 || scan > end - 4) break;
            opsize[i] = len[image[scan]];
            scan += opsize[i];
        }
    }
    opwidth[i] = pack(w);
    opsize_count = i;
    asmbase = oldbase;
    n_dis = 0;
}

bool previous_start(std::int64_t at, widths w, std::int64_t& start)
{
    // The longest chain of instructions that ends exactly at each position of the 64 bytes
    // before `at`; a chain may start anywhere in them.
    constexpr int window = 64;
    const std::int64_t lo = std::max<std::int64_t>(headr, at - window);
    if (at - lo < 1 || !in_image(lo, static_cast<int>(at - lo))) return false;
    const auto& len = lengths[2 * w.m + w.x];
    int chain[window + 1] = {};
    for (std::int64_t q = lo + 1; q <= at; ++q) {
        int best = -1;
        for (std::int64_t p = std::max(lo, q - 4); p < q; ++p)
            if (len[fbuffer[static_cast<std::size_t>(p)]] == q - p) best = std::max(best, chain[p - lo]);
        chain[q - lo] = best + 1;
    }
    int best = -1;
    for (std::int64_t p = at - 1; p >= std::max(lo, at - 4); --p) {
        if (len[fbuffer[static_cast<std::size_t>(p)]] != at - p) continue;
        if (chain[p - lo] > best) {
            best = chain[p - lo];
            start = p;
        }
    }
    return best >= 0;
}

void resync_table()
{
    const std::int32_t target = asmbase;
    buildtable();
    while (target > asmbase && n_dis + 1 < opsize_count) {
        asmbase += opsize[n_dis];
        ++n_dis;
    }
}
