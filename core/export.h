// The instructions of the size table as ca65 source that assembles back to the same bytes.
#pragma once

#include <cstdint>
#include <string>

struct source_export {
    std::string text;              // the source
    int instructions = 0;          // instructions written (the table's entries)
    std::int64_t bytes = 0;        // bytes of the image that it covers, from the code base
    std::uint32_t origin = 0;      // console address of the first byte
};

// The table from the code base: labels (the user's and the files', and L_BB_AAAA for the
// branch and jump targets inside the range that have none), .a8/.a16/.i8/.i16 where the
// widths change, .org wherever the console address does not simply run on, and .byte for the
// bytes after the table when the table ended at the image's end. `title` goes in the header.
source_export export_source(const std::string& title);

// A label name as ca65 takes it: letters, digits and '_', not a mnemonic or a register name.
std::string ca65_name(const std::string& name);
