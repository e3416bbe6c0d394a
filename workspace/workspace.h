// The disassembly workspace: entry checks, command loop, goto prompts, hex editing, saving.
#pragma once

#include <cstdint>

// ==== workspace.cpp ====
extern std::int32_t h_win;            // key strip on row 24: 1 window 6, 0 window 9
extern std::uint8_t globalchanged;    // 1 once an edit was committed and not yet offered

void disassemble();
