// Names for places: the labels of the user's assembler or emulator (WLA-DX and bass/asar/no$sns
// .sym files, Mesen .mlb label files, ld65 .dbg debug files) and the labels the user gives.
// Pure code: the parsers take the text of a file, the store answers by console address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a label's value counts in.
enum class label_kind : std::uint8_t {
    console,   // a 24-bit console address; it names every mirror of what lies there
    rom,       // a ROM offset: file offset without the copier header
    ram,       // a work RAM offset, 0 to 0x1FFFF ($7E:0000 to $7F:FFFF)
    sram,      // a save RAM offset
    reg,       // a register address, $2000 to $5FFF of the system banks
};

struct label {
    std::string name;
    label_kind kind;
    std::uint32_t value;
    int source = -1;   // index of the file it was read from in label_files; -1: the user's
};

// The symbol file formats.
enum class symbol_format : std::uint8_t { wla, plain, mlb, dbg };

// What reading one file gave.
struct label_import {
    std::size_t labels = 0;    // labels taken
    std::size_t skipped = 0;   // lines that could not be read
};

constexpr std::size_t max_labels = 1'000'000;

// ==== labels.cpp: parsing ====
// Reads `text` as a file of `format` and adds its labels (.sym is told apart by content: a
// [labels] section makes it WLA-DX). Bad lines are skipped and counted; nothing beyond
// max_labels labels is taken.
label_import parse_labels(std::string_view text, symbol_format format, int source, std::vector<label>& out);
// The format of a .sym file's text.
symbol_format sym_format(std::string_view text);

// ==== labels.cpp: the store ====
// Every label known for the image in memory, in the order read, the user's own included.
extern std::vector<label> labels;
// The files they were read from (names, without directory, and the form each was read in), and
// the lines skipped in all.
struct label_file {
    std::string name;
    symbol_format format;
};
extern std::vector<label_file> label_files;
extern std::size_t labels_skipped;

void clear_labels();
// The label of the place that the console sees at `address` under the current layout, or
// nullptr. A user label wins over one read from a file.
const label* label_at(std::uint32_t address);
// The label of a ROM offset, or nullptr.
const label* label_at_rom(std::uint32_t rom_offset);
// The label of the byte at file offset `at`: that of its place in the ROM, whatever address a
// listing shows for it (in HiROM the low half of a system bank is RAM and registers, not this
// ROM); nullptr in the copier header and outside the image.
const label* label_at_offset(std::int64_t at);
// The labels changed: the index is built again at the next look-up.
void labels_changed();

// Names that a user may give: letters, digits, '_', '.' and '@', not starting with a digit.
bool valid_label_name(std::string_view name);
// Gives the ROM offset `rom_offset` the user label `name` in place of every label it had, or
// takes its labels away when `name` is empty. False when another place already has that name.
bool name_rom_offset(std::uint32_t rom_offset, const std::string& name);

// ==== labels.cpp: writing ====
// The labels read from file `source` and the user's, as a file of `format` (.sym keeps the
// WLA-DX or the plain form; .mlb is Mesen's). In .sym files ROM offsets are written as the
// console addresses of the current layout.
std::string write_labels(symbol_format format, int source);
