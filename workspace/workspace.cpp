#include "workspace/workspace.h"

std::int32_t h_win = 1;
std::uint8_t globalchanged = 0;

// Not built yet: DISASSEMBLE does nothing.
void disassemble() {}
