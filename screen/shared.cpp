/*
 * Gives the two shared screen positions their storage, zero at start-up.
 */
#include "screen/shared.h"

signed char c_x, c_y;
short ce_x, ce_y;
