// The opcode table against an independent assembler: ca65 (cc65) assembles one instruction per
// opcode under every pair of register widths; the bytes it emits must start with that opcode and
// be exactly as long as the length rule says.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "ca65.h"
#include "core/opcodes.h"

namespace {

std::string lower(const char* name)
{
    std::string s = name;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// ca65 text for `op`, made from the mnemonic and the addressing-mode row of our table: the
// row's size prefixes (z: direct, a: absolute, f: long) make the assembler pick the opcode
// only if the table names the mode correctly. Sample operands: $12, $1234, $123456.
std::string instruction(int op)
{
    const opcodes& e = op_code[op];
    const std::string m = lower(e.op_name);
    const operand_form& form = operand_forms[e.op_type];
    // The opcodes whose operand the table files under no mode of its own, or differently from
    // the chip's notation.
    switch (op) {
    case 0x42: return "wdm $12";
    case 0x00: return "brk $12";            // ca65 writes BRK's signature byte bare
    case 0xF4: return "pea $1234";
    case 0xD4: return "pei ($12)";
    case 0x62: return "per *";
    case 0x02: return "cop $12";
    case 0xDC: return "jml [$1234]";        // JMP [a] on the chip, filed with (a) as JML
    default: break;
    }
    std::string value;
    switch (form.kind) {
    case operand_kind::none: return m + (form.before[0] ? std::string(" ") + form.before : "");
    case operand_kind::byte: case operand_kind::immediate: value = "$12"; break;
    case operand_kind::word: value = "$1234"; break;
    case operand_kind::longword: value = "$123456"; break;
    case operand_kind::branch: case operand_kind::displacement: value = "*"; break;
    case operand_kind::banks: value = "$12,$34"; break;
    }
    return m + " " + form.before + value + form.after;
}

TEST(Opcodes, LengthsAgreeWithCa65ForAllWidths)
{
    if (!ca65::available()) GTEST_SKIP() << "ca65/ld65 (cc65) not installed";

    std::string src = ".p816\n.segment \"CODE\"\n";
    for (int mx = 0; mx < 4; ++mx) {
        src += (mx >> 1) ? ".a16\n" : ".a8\n";
        src += (mx & 1) ? ".i16\n" : ".i8\n";
        for (int op = 0; op < 256; ++op) src += "    " + instruction(op) + "\n";
    }
    const ca65::result r = ca65::assemble(src,
                                          "MEMORY { ROM: start = $8000, size = $8000, file = %O; }\n"
                                          "SEGMENTS { CODE: load = ROM, type = ro; }\n",
                                          {"out.bin"});
    ASSERT_TRUE(r.ok) << r.log;
    const std::vector<std::uint8_t>& out = r.files.at("out.bin");
    std::size_t at = 0;
    for (int mx = 0; mx < 4; ++mx) {
        const int m = mx >> 1, x = mx & 1;
        for (int op = 0; op < 256; ++op) {
            ASSERT_LT(at, out.size());
            // A wrong mode or a wrong length shows at this instruction or the one after it.
            ASSERT_EQ(out[at], op) << "m " << m << " x " << x << ": \"" << instruction(op)
                                   << "\" did not assemble to opcode " << op << " where expected";
            at += static_cast<std::size_t>(op_length(static_cast<std::uint8_t>(op), m, x));
        }
    }
    EXPECT_EQ(at, out.size());
}

}  // namespace
