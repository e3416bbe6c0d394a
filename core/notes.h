// The note beside a listing row: what the row's own columns leave out or cannot say.
#pragma once

#include <cstddef>
#include <string>

#include "core/listing.h"

// For a decoded instruction: the destination of a jump or branch (a long branch's real
// destination, not its stored displacement), the operands that the listing's columns do not
// show (PEA, PEI, PER, COP, WDM), and the name of a hardware register that an absolute or long
// operand reaches. Empty when there is nothing to add.
std::string instruction_note(const decoded& d);

// `value` in at least `digits` upper-case hexadecimal digits.
std::string hex(std::uint32_t value, int digits);

// A console address as the listing writes it: bank, a colon and four digits (00:8000).
std::string address_text(std::uint32_t address);
