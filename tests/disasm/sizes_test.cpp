// The instruction-size table: what buildtable records (for a mixed program, the lengths that
// ca65 assembled), where it stops, and where the re-synchronising walk puts the top row,
// including when the old top row lies beyond the table.
#include <string>
#include <vector>

#include "ca65.h"
#include "engine.h"

namespace {

class Sizes : public Engine {};

std::vector<int> entries(int count)
{
    return std::vector<int>(opsize, opsize + count);
}

TEST_F(Sizes, WidthsDecideWhetherTheImmediateSwallowsTheNextByte)
{
    image(0x8000, 0, 0, 0x100, {0xA9, 0x00, 0xEA, 0xEA});
    oldbase = 0x100;
    buildtable();
    EXPECT_EQ(entries(3), (std::vector<int>{2, 1, 1}));
    p_m = 1;
    buildtable();
    EXPECT_EQ(entries(2), (std::vector<int>{3, 1}));
}

TEST_F(Sizes, RepAndSepInTheWindowDoNotChangeLaterLengths)
{
    // REP #$30 would make both registers 16-bit on the console; the table keeps the hand-set widths.
    image(0x8000, 0, 0, 0x40, {0xC2, 0x30, 0xA9, 0x01, 0xA2, 0x02, 0xE2, 0x30, 0xA0, 0x03});
    oldbase = 0x40;
    buildtable();
    EXPECT_EQ(entries(5), (std::vector<int>{2, 2, 2, 2, 2}));
}

TEST_F(Sizes, RebuildResetsTheTopRowToTheCodeBase)
{
    image(0x8000, 0, 0);
    oldbase = 0x200;
    asmbase = 0x345;
    n_dis = 77;
    buildtable();
    EXPECT_EQ(asmbase, 0x200);
    EXPECT_EQ(n_dis, 0);
    EXPECT_EQ(opsize_count, opsize_filled);
    // 8192 BRKs of two bytes each.
    EXPECT_EQ(entries(opsize_filled), std::vector<int>(opsize_filled, 2));
}

TEST_F(Sizes, StopsAtTheLastInstructionStartingFourBytesBeforeTheEnd)
{
    // A code base 24 bytes before the end: single-byte NOPs get entries up to flen - 4.
    const std::int32_t len = 0x8000;
    image(len, 0, 0);
    for (int k = len - 24; k < len; ++k) fbuffer[k] = 0xEA;
    std::fill(opsize, opsize + opsize_filled, 9);   // stale entries from an earlier table
    oldbase = len - 24;
    buildtable();
    EXPECT_EQ(opsize_count, 21);   // offsets flen - 24 .. flen - 4
    std::vector<int> expected(21, 1);
    expected.push_back(9);   // left as it was
    EXPECT_EQ(entries(22), expected);
}

TEST_F(Sizes, NoEntriesForACodeBaseOutsideTheImage)
{
    for (std::int32_t start : {-1, -100000, 0x8000 - 3, 0x8000, 0x7FFFFFFF}) {
        image(0x8000, 0, 0);
        oldbase = start;
        buildtable();
        EXPECT_EQ(opsize_count, 0) << start;
        EXPECT_EQ(asmbase, start);
        EXPECT_EQ(n_dis, 0);
    }
}

TEST_F(Sizes, WidthToggleMovesTheTopRowToTheNextBoundary)
{
    image(0x8000, 0, 0, 0x100, {0xA9, 0x00, 0xEA, 0xEA});
    oldbase = 0x100;
    buildtable();
    asmbase += opsize[n_dis++];   // one step: the top row is the EA
    ASSERT_EQ(asmbase, 0x102);
    p_m = 1;
    resync();
    EXPECT_EQ(asmbase, 0x103);
    EXPECT_EQ(n_dis, 1);
    EXPECT_EQ(listing_row(2).offset, "259");
    // Back to 8 bits: 0x103 is a boundary again and the walk lands on it exactly.
    p_m = 0;
    resync();
    EXPECT_EQ(asmbase, 0x103);
    EXPECT_EQ(n_dis, 2);
    // At the code base itself nothing moves.
    asmbase = oldbase;
    resync();
    EXPECT_EQ(asmbase, 0x100);
    EXPECT_EQ(n_dis, 0);
}

TEST_F(Sizes, WalkStopsAtTheLastFilledEntryWhenTheOldTopRowLiesBeyondIt)
{
    // 16-bit immediates of three bytes each; with 8-bit widths the same 8192 instructions cover
    // two thirds of the bytes, so a top row near entry 8192 falls outside the new table.
    const std::int32_t len = 0x10000;
    image(len, 0, 0);
    for (int k = 0; k < len; ++k) fbuffer[k] = k % 3 == 0 ? 0xA9 : 0x01;
    p_m = 1;
    oldbase = 0;
    buildtable();
    asmbase = 3 * 8000;
    n_dis = 8000;
    p_m = 0;   // now A9 01 is two bytes and 01 xx (ORA (d,x)) is two bytes
    resync();
    EXPECT_EQ(opsize_count, opsize_filled);
    EXPECT_EQ(n_dis, opsize_filled - 1);
    // Every instruction of the new table is two bytes (A9 01, 01 A9, 01 01, A9 01, ...): the
    // last of the 8192 starts at 2 * 8191.
    EXPECT_EQ(asmbase, 16382);
    EXPECT_LT(asmbase, 3 * 8000);
}

TEST_F(Sizes, WalkNeverStepsOntoEntriesLeftOverAfterAnEarlyStop)
{
    // The old top row lies in the last bytes of the image, past every filled entry of the new
    // table; the stale entries beyond it would carry the walk out of the image.
    const std::int32_t len = 0x8000;
    image(len, 0, 0);
    for (int k = len - 30; k < len; ++k) fbuffer[k] = 0xA9;
    std::fill(opsize, opsize + opsize_filled, 4);
    oldbase = len - 30;
    p_m = 0;
    buildtable();
    ASSERT_LT(opsize_count, opsize_filled);
    asmbase = len - 1;
    p_m = 1;
    resync();
    EXPECT_EQ(n_dis, opsize_count - 1);
    EXPECT_EQ(asmbase, oldbase + 3 * (opsize_count - 1));
    EXPECT_LE(asmbase, len - 4);
}

// ==== Against an assembler ====

// Instructions whose length depends on the widths or on the addressing mode, with the fixed
// two-byte ones (BRK, COP, WDM, REP, SEP) and the block moves among them.
const char* const program[] = {
    "sei", "clc", "xce", "rep #$30",
    "lda #$12", "ldx #$12", "ldy #$12", "cpx #$12", "cpy #$12", "and #$12", "ora #$12", "eor #$12",
    "adc #$12", "sbc #$12", "cmp #$12", "bit #$12", "sep #$20",
    "brk $12", "cop $12", "wdm $12", "pea $1234", "pei ($12)", "per *", "brl *", "bra *", "beq *",
    "jsr a:$8000", "jsl f:$808000", "jml [$1234]", "jmp ($1234,x)", "mvn $01,$02",
    "lda z:$12", "lda a:$1234,x", "lda f:$123456,x", "lda [$12],y", "lda ($12,s),y", "sta $12,s",
    "inx", "xba", "rts", "rtl",
};
constexpr int program_size = sizeof program / sizeof program[0];

// ca65 assembles the program once under each pair of widths and, from labels around every
// instruction, writes the instruction lengths it used into a second file.
TEST_F(Sizes, EntriesAreTheLengthsCa65AssembledUnderEachPairOfWidths)
{
    if (!ca65::available()) GTEST_SKIP() << "ca65/ld65 (cc65) not installed";

    std::string code = ".p816\n.segment \"CODE\"\n", lengths = ".segment \"LENS\"\n";
    for (int mx = 0; mx < 4; ++mx) {
        const std::string at = "w" + std::to_string(mx) + "_";
        code += (mx >> 1) ? ".a16\n" : ".a8\n";
        code += (mx & 1) ? ".i16\n" : ".i8\n";
        for (int k = 0; k < program_size; ++k) {
            code += at + std::to_string(k) + ": " + program[k] + "\n";
            lengths += ".byte " + at + std::to_string(k + 1) + " - " + at + std::to_string(k) + "\n";
        }
        code += at + std::to_string(program_size) + ":\n";
    }
    const ca65::result r = ca65::assemble(
        code + lengths,
        "MEMORY { ROM: start = $8000, size = $8000, file = %O; LENS: start = 0, size = $1000, file = \"lens.bin\"; }\n"
        "SEGMENTS { CODE: load = ROM, type = ro; LENS: load = LENS, type = ro; }\n",
        {"out.bin", "lens.bin"});
    ASSERT_TRUE(r.ok) << r.log;
    const bytes& out = r.files.at("out.bin");
    const bytes& lens = r.files.at("lens.bin");
    ASSERT_EQ(lens.size(), 4u * program_size);

    std::size_t from = 0;
    for (int mx = 0; mx < 4; ++mx) {
        SCOPED_TRACE("m " + std::to_string(mx >> 1) + " x " + std::to_string(mx & 1));
        const std::vector<int> expected(lens.begin() + mx * program_size, lens.begin() + (mx + 1) * program_size);
        std::size_t size = 0;
        for (int n : expected) size += static_cast<std::size_t>(n);
        ASSERT_LE(from + size, out.size());
        image(0x8000, 0, 0, 0x100, bytes(out.begin() + from, out.begin() + from + size));
        p_m = mx >> 1;
        p_x = mx & 1;
        oldbase = 0x100;
        buildtable();
        EXPECT_EQ(entries(program_size), expected);
        from += size;
    }
    EXPECT_EQ(from, out.size());
}

}  // namespace
