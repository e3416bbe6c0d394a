// The instruction-size table: one fixed window of 8192 decoded lengths from the code base, so
// that the listing can step backwards through code that cannot be decoded backwards.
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

void buildtable()
{
    const auto& len = lengths[2 * (p_m != 0) + (p_x != 0)];
    const std::int64_t end = image_end();
    const std::uint8_t* image = fbuffer.data();
    std::int64_t scan = oldbase;
    int i = 0;
    // An instruction gets an entry only when it starts at least 4 bytes before the end, so all
    // of it lies in the image. Entries from the first one that fails are left as they were.
    for (; i < opsize_filled; ++i) {
        if (scan < 0 || scan > end - 4) break;
        opsize[i] = len[image[scan]];
        scan += opsize[i];
    }
    opsize_count = i;
    asmbase = oldbase;
    n_dis = 0;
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
