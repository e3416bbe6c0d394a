// Moving through the code as it runs: following a jump or a branch from the top row and coming
// back, and stepping above the code base by estimating where the instruction before it starts.
#include <array>

#include "core/image.h"
#include "core/listing.h"
#include "disasm/page.h"
#include "workspace/workspace.h"

namespace {

// Everything that decides what the listing shows, so that Backspace brings it back exactly.
struct place {
    std::int32_t oldbase, asmbase, n_dis;
    std::int32_t p_m, p_x, p_follow;
    std::uint8_t hibank;
};

// The back stack keeps the most recent places; the oldest give way when it is full.
constexpr int back_capacity = 64;
std::array<place, back_capacity> back_stack;
int back_top = 0;     // index of the next free slot, counted round the ring
int back_count = 0;   // places held, at most back_capacity

}  // namespace

void forget_places() { back_count = 0; }

int places_held() { return back_count; }

bool follow_jump()
{
    const widths w = top_widths();
    const decoded d = decode(asmbase, w.m, w.x);
    if (!d.complete || !d.has_target) return false;
    std::int64_t offset = 0;
    std::uint8_t mirror = 0;
    if (!rom_target(d.target, offset, mirror)) return false;

    back_stack[static_cast<std::size_t>(back_top)] = {oldbase, asmbase, n_dis, p_m, p_x, p_follow, hibank};
    back_top = (back_top + 1) % back_capacity;
    if (back_count < back_capacity) ++back_count;

    // The code at the destination runs with the widths in force at the jump.
    if (p_follow) {
        p_m = w.m;
        p_x = w.x;
    }
    hibank = mirror;
    oldbase = static_cast<std::int32_t>(offset);
    buildtable();
    asmpage();
    return true;
}

bool go_back()
{
    if (back_count == 0) return false;
    back_top = (back_top + back_capacity - 1) % back_capacity;
    --back_count;
    const place& p = back_stack[static_cast<std::size_t>(back_top)];
    oldbase = p.oldbase;
    p_m = p.p_m;
    p_x = p.p_x;
    p_follow = p.p_follow;
    hibank = p.hibank;
    buildtable();
    // The same table as before: walking the same number of steps finds the same top row. The
    // bytes may have been edited meanwhile, so the walk also stops at the old top row.
    while (n_dis < p.n_dis && n_dis + 1 < opsize_count && asmbase < p.asmbase) {
        asmbase += opsize[n_dis];
        ++n_dis;
    }
    asmpage();
    return true;
}

bool rows_above(int rows)
{
    const widths w = top_widths();
    std::int64_t at = oldbase;
    int moved = 0;
    for (; moved < rows; ++moved) {
        std::int64_t start = 0;
        if (!previous_start(at, w, start)) break;
        at = start;
    }
    if (moved == 0) return false;
    oldbase = static_cast<std::int32_t>(at);
    buildtable();
    asmpage();
    return true;
}
