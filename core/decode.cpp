// One instruction decoded into the pieces that the listing shows and that the notes and the
// jumps of the workspace use.
#include <cstdio>

#include "core/image.h"
#include "core/listing.h"
#include "core/opcodes.h"

namespace {

constexpr char hex_digit[] = "0123456789ABCDEF";

// `digits` upper-case hex digits of `value` at `out`, leading zeros included; returns the end.
char* put_hex(char* out, std::uint32_t value, int digits)
{
    for (int k = digits - 1; k >= 0; --k) {
        out[k] = hex_digit[value & 0xF];
        value >>= 4;
    }
    return out + digits;
}

char* put_text(char* out, const char* text)
{
    while (*text) *out++ = *text++;
    return out;
}

// The operand bytes after the opcode, little-endian: `count` of them (0 to 3).
std::uint32_t operand_value(const std::uint8_t* p, int count)
{
    std::uint32_t v = 0;
    for (int k = count; k >= 1; --k) v = v << 8 | p[k];
    return v;
}

// The bank of `from` with a 16-bit address: the program counter wraps inside its bank.
std::uint32_t in_bank(std::uint32_t from, std::uint32_t address)
{
    return (from & 0xFF0000u) | (address & 0xFFFFu);
}

}  // namespace

decoded decode(std::int64_t at, int m, int x)
{
    decoded d;
    d.at = at;
    if (!in_image(at, 1)) return d;
    const std::uint8_t op = fbuffer[static_cast<std::size_t>(at)];
    const opcodes& e = op_code[op];
    d.opcode = op;
    d.mnemonic = e.op_name;
    d.length = op_length(op, m, x);
    d.wide = d.length > e.op_size;
    if (!in_image(at, d.length)) return d;
    d.complete = true;

    const std::uint8_t* p = fbuffer.data() + at;
    d.value = operand_value(p, d.length - 1);
    const operand_form& form = operand_forms[e.op_type];
    char* out = put_text(d.operand, form.prefix);
    switch (form.kind) {
    case operand_kind::none:
        break;
    case operand_kind::byte:
    case operand_kind::word:
    case operand_kind::longword:
    case operand_kind::displacement:
        out = put_hex(out, d.value, operand_digits(form.kind));
        break;
    case operand_kind::immediate:
        out = put_hex(out, d.value, d.wide ? 4 : 2);
        break;
    case operand_kind::branch: {
        // The low 16 bits of the target's console address, counted from the ROM offset: the CPU
        // counts from the byte after the two-byte instruction.
        const std::int64_t shift = p[1] >= 128 ? static_cast<std::int64_t>(p[1]) - 256 : p[1];
        std::int64_t t = (at - headr) + 2 + shift;
        if (sendmode == 0) t |= 0x8000;
        out = put_hex(out, static_cast<std::uint32_t>(t & 0xFFFF), 4);
        break;
    }
    case operand_kind::banks:
        // MVN/MVP store the destination bank first; assemblers write the source bank first.
        out = put_hex(out, p[2], 2);
        out = put_text(out, ",$");
        out = put_hex(out, p[1], 2);
        break;
    }
    put_text(out, form.suffix);

    const std::uint32_t here = console_address(at);
    switch (op) {
    case 0x4C: case 0x20:   // JMP a, JSR a: an address in the program counter's bank
        d.has_target = true;
        d.target = in_bank(here, d.value);
        break;
    case 0x5C: case 0x22:   // JMP al (JML), JSL
        d.has_target = true;
        d.target = d.value;
        break;
    default:
        if (e.op_type == mode_relative) {
            d.has_target = true;
            d.target = in_bank(here, here + 2 + static_cast<std::uint32_t>(static_cast<std::int8_t>(p[1])));
        } else if (e.op_type == mode_relative_long) {
            d.has_target = true;
            d.target = in_bank(here, here + 3 + d.value);
        }
        break;
    }
    return d;
}
