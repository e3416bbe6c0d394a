// The opcode table against an independent assembler: ca65 (cc65) assembles one instruction per
// opcode under every pair of register widths; the bytes it emits must start with that opcode and
// be exactly as long as the length rule says.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "ca65.h"
#include "disasm/opcodes.h"

namespace {

std::string lower(const char* name)
{
    std::string s = name;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// ca65 text for `op`, chosen from the mnemonic and addressing-mode type of our table with
// explicit operand sizes (z: direct, a: absolute, f: long), so that the assembler picks the
// opcode only if the table names the mode correctly.
std::string instruction(int op)
{
    const opcodes& e = op_code[op];
    const std::string m = lower(e.op_name);
    switch (e.op_type) {
    case 0: return "wdm $12";
    case 1: return op == 0x00 ? "brk $12" : m + " #$12";   // ca65 writes BRK's signature byte bare
    case 2: return m + " a";
    case 3:
    case 4: return m + " *";
    case 5: return m;
    case 6:
        if (op == 0xF4) return "pea $1234";
        if (op == 0xD4) return "pei ($12)";
        if (op == 0x62) return "per *";
        if (op == 0x02) return "cop $12";
        return m;
    case 7: return m + " z:$12";
    case 8: return m + " z:$12,x";
    case 9: return m + " z:$12,y";
    case 10: return m + " ($12)";
    case 11: return m + " ($12,x)";
    case 12: return m + " ($12),y";
    case 13: return m + " [$12]";
    case 14: return m + " [$12],y";
    case 15: return m + " a:$1234";
    case 16: return m + " a:$1234,x";
    case 17: return m + " a:$1234,y";
    case 18: return m + " f:$123456";
    case 19: return m + " f:$123456,x";
    case 20: return m + " $12,s";
    case 21: return m + " ($12,s),y";
    // DC is JMP [a] on the chip; the table files it with (a) under the name JML.
    case 22: return op == 0xDC ? "jml [$1234]" : m + " ($1234)";
    case 23: return m + " ($1234,x)";
    case 24: return m + " $12,$34";
    }
    return "; unknown type";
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
