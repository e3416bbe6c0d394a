// The 65C816 instruction set as data: mnemonic, addressing-mode type and base size of every
// opcode byte; for each addressing-mode type its display name, the form of its operand in the
// listing and in ca65 source; and the length rule under the register widths.
#pragma once

#include <cstdint>
#include <string_view>

struct opcodes {
    char op_name[5];        // mnemonic, three characters ("N/A" for 0x42)
    std::uint8_t op_type;   // addressing-mode type, index into op_addr and operand_forms
    std::uint8_t op_size;   // length in bytes with 8-bit accumulator and index registers
};

struct adressing_modes {
    char a_name[50];   // notation left-justified in 9 characters, then the mode's name
};

// The addressing-mode types by name; the numbers are the op_type values of the table.
enum mode : std::uint8_t {
    mode_undefined = 0,          // 42 (WDM): a signature byte follows
    mode_immediate = 1,          // #
    mode_accumulator = 2,        // A
    mode_relative = 3,           // r
    mode_relative_long = 4,      // rl
    mode_implied = 5,            // i
    mode_stack = 6,              // s: the operand, if any, belongs to the opcode
    mode_direct = 7,             // d
    mode_direct_x = 8,           // d,x
    mode_direct_y = 9,           // d,y
    mode_direct_indirect = 10,   // (d)
    mode_direct_x_indirect = 11, // (d,x)
    mode_direct_indirect_y = 12, // (d),y
    mode_direct_long = 13,       // [d]
    mode_direct_long_y = 14,     // [d],y
    mode_absolute = 15,          // a
    mode_absolute_x = 16,        // a,x
    mode_absolute_y = 17,        // a,y
    mode_long = 18,              // al
    mode_long_x = 19,            // al,x
    mode_stack_relative = 20,    // d,s
    mode_stack_indirect_y = 21,  // (d,s),y
    mode_absolute_indirect = 22, // (a)
    mode_absolute_x_indirect = 23, // (a,x)
    mode_block_move = 24,        // xya
    mode_count = 25,
};

// Sixteen opcodes to a row pair: row = high nibble of the opcode byte.
inline constexpr opcodes op_code[256] = {
    /* 0x */ {"BRK", 1, 2}, {"ORA", 11, 2}, {"COP", 6, 2}, {"ORA", 20, 2}, {"TSB", 7, 2}, {"ORA", 7, 2}, {"ASL", 7, 2}, {"ORA", 13, 2},
             {"PHP", 6, 1}, {"ORA", 1, 2}, {"ASL", 2, 1}, {"PHD", 6, 1}, {"TSB", 15, 3}, {"ORA", 15, 3}, {"ASL", 15, 3}, {"ORA", 18, 4},
    /* 1x */ {"BPL", 3, 2}, {"ORA", 12, 2}, {"ORA", 10, 2}, {"ORA", 21, 2}, {"TRB", 7, 2}, {"ORA", 8, 2}, {"ASL", 8, 2}, {"ORA", 14, 2},
             {"CLC", 5, 1}, {"ORA", 17, 3}, {"INC", 2, 1}, {"TCS", 5, 1}, {"TRB", 15, 3}, {"ORA", 16, 3}, {"ASL", 16, 3}, {"ORA", 19, 4},
    /* 2x */ {"JSR", 15, 3}, {"AND", 11, 2}, {"JSL", 18, 4}, {"AND", 20, 2}, {"BIT", 7, 2}, {"AND", 7, 2}, {"ROL", 7, 2}, {"AND", 13, 2},
             {"PLP", 6, 1}, {"AND", 1, 2}, {"ROL", 2, 1}, {"PLD", 6, 1}, {"BIT", 15, 3}, {"AND", 15, 3}, {"ROL", 15, 3}, {"AND", 18, 4},
    /* 3x */ {"BMI", 3, 2}, {"AND", 12, 2}, {"AND", 10, 2}, {"AND", 21, 2}, {"BIT", 8, 2}, {"AND", 8, 2}, {"ROL", 8, 2}, {"AND", 14, 2},
             {"SEC", 5, 1}, {"AND", 17, 3}, {"DEC", 2, 1}, {"TSC", 5, 1}, {"BIT", 16, 3}, {"AND", 16, 3}, {"ROL", 16, 3}, {"AND", 19, 4},
    /* 4x */ {"RTI", 6, 1}, {"EOR", 11, 2}, {"N/A", 0, 2}, {"EOR", 20, 2}, {"MVP", 24, 3}, {"EOR", 7, 2}, {"LSR", 7, 2}, {"EOR", 13, 2},
             {"PHA", 6, 1}, {"EOR", 1, 2}, {"LSR", 2, 1}, {"PHK", 6, 1}, {"JMP", 15, 3}, {"EOR", 15, 3}, {"LSR", 15, 3}, {"EOR", 18, 4},
    /* 5x */ {"BVC", 3, 2}, {"EOR", 12, 2}, {"EOR", 10, 2}, {"EOR", 21, 2}, {"MVN", 24, 3}, {"EOR", 8, 2}, {"LSR", 8, 2}, {"EOR", 14, 2},
             {"CLI", 5, 1}, {"EOR", 17, 3}, {"PHY", 6, 1}, {"TCD", 5, 1}, {"JMP", 18, 4}, {"EOR", 16, 3}, {"LSR", 16, 3}, {"EOR", 19, 4},
    /* 6x */ {"RTS", 6, 1}, {"ADC", 11, 2}, {"PER", 6, 3}, {"ADC", 20, 2}, {"STZ", 7, 2}, {"ADC", 7, 2}, {"ROR", 7, 2}, {"ADC", 13, 2},
             {"PLA", 6, 1}, {"ADC", 1, 2}, {"ROR", 2, 1}, {"RTL", 6, 1}, {"JMP", 22, 3}, {"ADC", 15, 3}, {"ROR", 15, 3}, {"ADC", 18, 4},
    /* 7x */ {"BVS", 3, 2}, {"ADC", 12, 2}, {"ADC", 10, 2}, {"ADC", 21, 2}, {"STZ", 8, 2}, {"ADC", 8, 2}, {"ROR", 8, 2}, {"ADC", 14, 2},
             {"SEI", 5, 1}, {"ADC", 17, 3}, {"PLY", 6, 1}, {"TDC", 5, 1}, {"JMP", 23, 3}, {"ADC", 16, 3}, {"ROR", 16, 3}, {"ADC", 19, 4},
    /* 8x */ {"BRA", 3, 2}, {"STA", 11, 2}, {"BRL", 4, 3}, {"STA", 20, 2}, {"STY", 7, 2}, {"STA", 7, 2}, {"STX", 7, 2}, {"STA", 13, 2},
             {"DEY", 5, 1}, {"BIT", 1, 2}, {"TXA", 5, 1}, {"PHB", 6, 1}, {"STY", 15, 3}, {"STA", 15, 3}, {"STX", 15, 3}, {"STA", 18, 4},
    /* 9x */ {"BCC", 3, 2}, {"STA", 12, 2}, {"STA", 10, 2}, {"STA", 21, 2}, {"STY", 8, 2}, {"STA", 8, 2}, {"STX", 9, 2}, {"STA", 14, 2},
             {"TYA", 5, 1}, {"STA", 17, 3}, {"TXS", 5, 1}, {"TXY", 5, 1}, {"STZ", 15, 3}, {"STA", 16, 3}, {"STZ", 16, 3}, {"STA", 19, 4},
    /* Ax */ {"LDY", 1, 2}, {"LDA", 11, 2}, {"LDX", 1, 2}, {"LDA", 20, 2}, {"LDY", 7, 2}, {"LDA", 7, 2}, {"LDX", 7, 2}, {"LDA", 13, 2},
             {"TAY", 5, 1}, {"LDA", 1, 2}, {"TAX", 5, 1}, {"PLB", 6, 1}, {"LDY", 15, 3}, {"LDA", 15, 3}, {"LDX", 15, 3}, {"LDA", 18, 4},
    /* Bx */ {"BCS", 3, 2}, {"LDA", 12, 2}, {"LDA", 10, 2}, {"LDA", 21, 2}, {"LDY", 8, 2}, {"LDA", 8, 2}, {"LDX", 9, 2}, {"LDA", 14, 2},
             {"CLV", 5, 1}, {"LDA", 17, 3}, {"TSX", 5, 1}, {"TYX", 5, 1}, {"LDY", 16, 3}, {"LDA", 16, 3}, {"LDX", 17, 3}, {"LDA", 19, 4},
    /* Cx */ {"CPY", 1, 2}, {"CMP", 11, 2}, {"REP", 1, 2}, {"CMP", 20, 2}, {"CPY", 7, 2}, {"CMP", 7, 2}, {"DEC", 7, 2}, {"CMP", 13, 2},
             {"INY", 5, 1}, {"CMP", 1, 2}, {"DEX", 5, 1}, {"WAI", 5, 1}, {"CPY", 15, 3}, {"CMP", 15, 3}, {"DEC", 15, 3}, {"CMP", 18, 4},
    /* Dx */ {"BNE", 3, 2}, {"CMP", 12, 2}, {"CMP", 10, 2}, {"CMP", 21, 2}, {"PEI", 6, 2}, {"CMP", 8, 2}, {"DEC", 8, 2}, {"CMP", 14, 2},
             {"CLD", 5, 1}, {"CMP", 17, 3}, {"PHX", 6, 1}, {"STP", 5, 1}, {"JML", 22, 3}, {"CMP", 16, 3}, {"DEC", 16, 3}, {"CMP", 19, 4},
    /* Ex */ {"CPX", 1, 2}, {"SBC", 11, 2}, {"SEP", 1, 2}, {"SBC", 20, 2}, {"CPX", 7, 2}, {"SBC", 7, 2}, {"INC", 7, 2}, {"SBC", 13, 2},
             {"INX", 5, 1}, {"SBC", 1, 2}, {"NOP", 5, 1}, {"XBA", 5, 1}, {"CPX", 15, 3}, {"SBC", 15, 3}, {"INC", 15, 3}, {"SBC", 18, 4},
    /* Fx */ {"BEQ", 3, 2}, {"SBC", 12, 2}, {"SBC", 10, 2}, {"SBC", 21, 2}, {"PEA", 6, 3}, {"SBC", 8, 2}, {"INC", 8, 2}, {"SBC", 14, 2},
             {"SED", 5, 1}, {"SBC", 17, 3}, {"PLX", 6, 1}, {"XCE", 5, 1}, {"JSR", 23, 3}, {"SBC", 16, 3}, {"INC", 16, 3}, {"SBC", 19, 4},
};

inline constexpr adressing_modes op_addr[mode_count] = {
    {"NULL(not defined) "},
    {"#        Immediate "},
    {"A        Accumulator "},
    {"r        Program counter relative "},
    {"rl       Program counter relative long "},
    {"i        Implied "},
    {"s        Stack "},
    {"d        Direct "},
    {"d,x      Direct indexed (with x) "},
    {"d,y      Direct indexed (with y) "},
    {"(d)      Direct indirect "},
    {"(d,x)    Direct indexed indirect "},
    {"(d),y    Direct indirect indexed "},
    {"[d]      Direct indirect long "},
    {"[d],y    Direct indirect indexed long "},
    {"a        Absolute "},
    {"a,x      Absolute indexed (with x) "},
    {"a,y      Absolute indexed (with y)"},
    {"al       Absolute long "},
    {"al,x     Absolute indexed long "},
    {"d,s      Stack relative "},
    {"(d,s),y  Stack relative indirect indexed "},
    {"(a)      Absolute indirect "},
    {"(a,x)    Absolute indexed indirect "},
    {"xya      Block move "},
};

// What the digits of an operand show.
enum class operand_kind : std::uint8_t {
    none,          // no operand text
    byte,          // the byte after the opcode, 2 digits
    word,          // the 16-bit operand, 4 digits
    longword,      // the 24-bit operand, 6 digits
    immediate,     // 2 digits, or 4 when the register width widens it
    branch,        // the low 16 bits of a short branch's target, 4 digits
    displacement,  // a long branch's displacement as stored, 4 digits
    banks,         // a block move's two banks, source first: 2 digits, ",$", 2 digits
};

// The operand of each addressing-mode type in the listing: the prefix is written from column
// 27, the digits follow it at once and the suffix follows the digits, so every piece stands in
// the column of the listing's layout (D,$ at 27-29 and the byte at 30-31, and so on). `before`
// and `after` are the same operand in ca65 source, whose size prefixes (z: a: f:) make the
// assembler pick exactly this mode.
struct operand_form {
    const char* prefix;
    operand_kind kind;
    const char* suffix;
    const char* before;
    const char* after;
};

inline constexpr operand_form operand_forms[mode_count] = {
    /* 0 undefined        */ {"", operand_kind::none, "", "", ""},
    /* 1 immediate        */ {"#$", operand_kind::immediate, "", "#", ""},
    /* 2 accumulator      */ {"A", operand_kind::none, "", "a", ""},
    /* 3 relative         */ {"$", operand_kind::branch, "", "", ""},
    /* 4 relative long    */ {"$", operand_kind::displacement, "", "", ""},
    /* 5 implied          */ {"", operand_kind::none, "", "", ""},
    /* 6 stack            */ {"", operand_kind::none, "", "", ""},
    /* 7 d                */ {"D,$", operand_kind::byte, "", "z:", ""},
    /* 8 d,x              */ {"D,$", operand_kind::byte, ",X", "z:", ",x"},
    /* 9 d,y              */ {"D,$", operand_kind::byte, ",Y", "z:", ",y"},
    /* 10 (d)             */ {"(D,$", operand_kind::byte, ")", "(", ")"},
    /* 11 (d,x)           */ {"(D,$", operand_kind::byte, ",X)", "(", ",x)"},
    /* 12 (d),y           */ {"(D,$", operand_kind::byte, "),Y", "(", "),y"},
    /* 13 [d]             */ {"[D,$", operand_kind::byte, "]", "[", "]"},
    /* 14 [d],y           */ {"[D,$", operand_kind::byte, "],Y", "[", "],y"},
    /* 15 a               */ {"$", operand_kind::word, "", "a:", ""},
    /* 16 a,x             */ {"$", operand_kind::word, ",X", "a:", ",x"},
    /* 17 a,y             */ {"$", operand_kind::word, ",Y", "a:", ",y"},
    /* 18 al              */ {"$", operand_kind::longword, "", "f:", ""},
    /* 19 al,x            */ {"$", operand_kind::longword, ",X", "f:", ",x"},
    /* 20 d,s             */ {"S,$", operand_kind::byte, "", "", ",s"},
    /* 21 (d,s),y         */ {"(S,$", operand_kind::byte, "),Y", "(", ",s),y"},
    /* 22 (a)             */ {"($", operand_kind::word, ")", "(", ")"},
    /* 23 (a,x)           */ {"($", operand_kind::word, ",X)", "(", ",x)"},
    /* 24 block move      */ {"$", operand_kind::banks, "", "", ""},
};

// Hex digits of an operand kind (the immediate's narrow form; banks count their first pair).
constexpr int operand_digits(operand_kind k)
{
    switch (k) {
    case operand_kind::byte: case operand_kind::immediate: case operand_kind::banks: return 2;
    case operand_kind::word: case operand_kind::branch: case operand_kind::displacement: return 4;
    case operand_kind::longword: return 6;
    case operand_kind::none: break;
    }
    return 0;
}

// The immediates whose operand follows the accumulator width (09 ORA ... E9 SBC) and those
// that follow the index width (A0 LDY, A2 LDX, C0 CPY, E0 CPX). BRK, REP and SEP never widen.
constexpr bool is_acc_immediate(std::uint8_t op)
{
    return op == 0x09 || op == 0x29 || op == 0x49 || op == 0x69 || op == 0x89 || op == 0xA9 ||
           op == 0xC9 || op == 0xE9;
}
constexpr bool is_index_immediate(std::uint8_t op)
{
    return op == 0xA0 || op == 0xA2 || op == 0xC0 || op == 0xE0;
}

// Length of the instruction that starts with `op` under the width flags (0 8-bit, 1 16-bit).
constexpr int op_length(std::uint8_t op, int m, int x)
{
    const opcodes& e = op_code[op];
    if (e.op_type == mode_immediate && ((is_acc_immediate(op) && m == 1) || (is_index_immediate(op) && x == 1)))
        return e.op_size + 1;
    return e.op_size;
}

static_assert(std::string_view(op_code[0x42].op_name) == "N/A" && op_code[0x42].op_size == 2);
static_assert(op_code[0x00].op_type == 1 && op_code[0x02].op_type == 6 && op_code[0x02].op_size == 2);
static_assert(op_code[0x5C].op_size == 4 && op_code[0x22].op_size == 4 && op_code[0x82].op_size == 3);
static_assert(op_code[0x62].op_size == 3 && op_code[0xF4].op_size == 3 && op_code[0x44].op_size == 3);
static_assert(op_code[0xDA].op_size == 1 && op_code[0xFA].op_size == 1 && op_code[0xB6].op_type == 9);
static_assert(op_length(0xA9, 1, 0) == 3 && op_length(0xA9, 0, 1) == 2 && op_length(0xA2, 0, 1) == 3);
static_assert(op_length(0xC2, 1, 1) == 2 && op_length(0xE2, 1, 1) == 2 && op_length(0x00, 1, 1) == 2);

// The operand bytes that a mode's digits read are the bytes its base size covers. Types 0 and 6
// show no operand though their opcodes carry one or two bytes.
constexpr bool forms_fit_sizes()
{
    for (const opcodes& o : op_code) {
        if (o.op_type == mode_undefined || o.op_type == mode_stack) continue;
        const operand_kind k = operand_forms[o.op_type].kind;
        int bytes = 1;
        if (k == operand_kind::none) bytes = 0;
        else if (k == operand_kind::word || k == operand_kind::displacement || k == operand_kind::banks) bytes = 2;
        else if (k == operand_kind::longword) bytes = 3;
        if (1 + bytes != o.op_size) return false;
    }
    return true;
}
static_assert(forms_fit_sizes());
