// The listing page: the eight rows, the operand texts of every addressing mode, the hex panes,
// the status panel and the bar, and what is shown where the image ends.
#include <random>

#include "engine.h"
#include "core/opcodes.h"

namespace {

// Fills a ROM image with known bytes, draws the listing page and compares the characters and
// colours left in the two windows with values worked out by hand. A test calls image first, then
// sets what the page depends on, such as the widths p_m and p_x or hibank, and then draws with
// show_at. State changed after that reaches the cells only through another asmpage. The tests
// share the engine's variables: asmbase and n_dis name the top row as a file offset and a table
// index, and opsize holds the lengths that lead from one row to the next.
class Page : public Engine {
protected:
    // SEI; LDA #$01; STA $2100; JSL $123456; BNE *; LDA $10,X; JMP $008000; BRA +5
    const bytes example{0x78, 0xA9, 0x01, 0x8D, 0x00, 0x21, 0x22, 0x56, 0x34, 0x12,
                        0xD0, 0xFE, 0xB5, 0x10, 0x5C, 0x00, 0x80, 0x00, 0x80, 0x05};

    // Entry k is compared with window row 2 + k, so a full page takes eight entries for rows 2 to
    // 9. A shorter list checks only the upper rows and says nothing about the rest.
    void expect_rows(const std::vector<row>& rows)
    {
        for (std::size_t k = 0; k < rows.size(); ++k)
            EXPECT_EQ(listing_row(2 + static_cast<int>(k)), rows[k]) << "row " << 2 + k << "\n" << listing_dump();
    }
    // Reads columns 55 to 78 of one panel row. The expected texts keep the leading blanks of "
    // HEX", so only the padding on the right may be lost here.
    static std::string status(int r) { return trim(cells(win_hexedit, r, 55, 78)); }
};

// The lengths 1, 2, 3, 4, 2, 2, 4 and 2 give the row offsets. A branch counts from the instruction
// after it: BRA at $8012 with operand 5 goes to $8012 + 2 + 5 = $8019, and BNE with $FE (-2) comes
// back to its own $800A.
TEST_F(Page, WorkedExampleInLoRom)
{
    image(0x8200, 512, 0, 512, example);
    show_at(512);
    expect_rows({{"512", "00:8000", "SEI", ""},
                 {"513", "00:8001", "LDA", "#$01"},
                 {"515", "00:8003", "STA", "$2100"},
                 {"518", "00:8006", "JSL", "$123456"},
                 {"522", "00:800A", "BNE", "$800A"},
                 {"524", "00:800C", "LDA", "D,$10,X"},
                 {"526", "00:800E", "JMP", "$008000"},
                 {"530", "00:8012", "BRA", "$8019"}});
    // The page leaves the listing state as it found it.
    EXPECT_EQ(asmoff, 0);
    EXPECT_EQ(asmbase, 512);
    EXPECT_EQ(n_dis, 0);
    EXPECT_EQ(oldbase, 512);
}

// With p_m set, A9 takes 01 8D as its operand, so the next row starts at 516 on the bytes 00 21
// and reads as BRK. That takes two bytes, and from 518 on the rows match the 8-bit listing again.
TEST_F(Page, SixteenBitAccumulatorTakesTheNextByte)
{
    image(0x8200, 512, 0, 512, example);
    p_m = 1;
    show_at(512);
    expect_rows({{"512", "00:8000", "SEI", ""},
                 {"513", "00:8001", "LDA", "#$8D01"},
                 {"516", "00:8004", "BRK", "#$21"},
                 {"518", "00:8006", "JSL", "$123456"}});
}

// The mirror changes the bank in the address column, 00 to 80, while the branch operand stays a
// 16-bit address without a bank.
TEST_F(Page, HighMirrorShowsBank80)
{
    image(0x8200, 512, 0, 512, example);
    hibank = 1;
    show_at(512);
    EXPECT_EQ(listing_row(2), (row{"512", "80:8000", "SEI", ""}));
    EXPECT_EQ(listing_row(6), (row{"522", "80:800A", "BNE", "$800A"}));
}

// Without a copier header the HiROM address equals the file offset: 0x12345 is shown as 01:2345
// and, in decimal, as 74565. Branch targets keep the low 16 bits with bit 15 left clear, so BRA
// gives $2357 + 2 + 5 = $235E.
TEST_F(Page, WorkedExampleInHiRom)
{
    image(0x20000, 0, 1, 0x12345, example);
    show_at(0x12345);
    expect_rows({{"74565", "01:2345", "SEI", ""},
                 {"74566", "01:2346", "LDA", "#$01"},
                 {"74568", "01:2348", "STA", "$2100"},
                 {"74571", "01:234B", "JSL", "$123456"},
                 {"74575", "01:234F", "BNE", "$234F"},
                 {"74577", "01:2351", "LDA", "D,$10,X"},
                 {"74579", "01:2353", "JMP", "$008000"},
                 {"74583", "01:2357", "BRA", "$235E"}});
}

TEST_F(Page, StatusPanelValuesAndTheirWipe)
{
    image(0x8200, 512, 0, 512, example);
    p_m = p_x = 1;
    show_at(512, 0x7000);
    // Two steps by hand: SEI is one byte and LDA with a 16-bit operand three, so the top row moves
    // from 512 to 516 (0x204) and n_dis to 2. The code base has to stay at 200 hex. The offset
    // must be added before n_dis moves on, since opsize[n_dis] is the length of the current top
    // row.
    asmbase += opsize[n_dis++];
    asmbase += opsize[n_dis++];
    cwindow = 1;
    asmpage();
    EXPECT_EQ(status(2), "A =  16");
    EXPECT_EQ(status(3), "X =  16");
    EXPECT_EQ(status(4), "CODE BASE   :  200");
    EXPECT_EQ(status(5), "CODE OFFSET :  516");
    EXPECT_EQ(status(6), "     HEX    :  204");
    EXPECT_EQ(status(7), "DATA OFFSET :  28672");
    EXPECT_EQ(status(8), "     HEX    :  7000");
    EXPECT_EQ(status(9), "ACT. WINDOW :  DATA");
    EXPECT_EQ(status(10), "OPCODE      :  2");

    // The example's own values: shorter ones leave nothing of the longer ones behind.
    p_m = p_x = 0;
    cwindow = 0;
    show_at(512);
    EXPECT_EQ(status(2), "A =  8");
    EXPECT_EQ(status(3), "X =  8");
    EXPECT_EQ(status(5), "CODE OFFSET :  512");
    EXPECT_EQ(status(6), "     HEX    :  200");
    EXPECT_EQ(status(7), "DATA OFFSET :  512");
    EXPECT_EQ(status(9), "ACT. WINDOW :  CODE");
    EXPECT_EQ(status(10), "OPCODE      :  0");
    EXPECT_EQ(cells(win_hexedit, 6, 55, 55), " ");   // "     HEX" keeps its leading blanks
    // Column 55 starts the label and column 70 is the first digit of the value, so the two must
    // differ in colour.
    EXPECT_EQ(attr_at(win_hexedit, 55, 4), 0x1E);
    EXPECT_EQ(attr_at(win_hexedit, 70, 4), 0x1A);
}

// In m and x, 0 stands for 8 bits and 1 for 16. A2 12 34 gives #$12 and two bytes with x 0, but
// #$3412 and three bytes with x 1, whatever m is.
struct operand_case {
    bytes code;
    int m, x;
    const char* mnemonic;
    const char* text;
    int length;   // how far the next row lies
};

// The immediate cases carry a spare byte 0x34, so a wrong width shows in both the text and the
// length. PEA, PEI, PER and COP print no operand, yet their operand bytes still count towards the
// next row.
TEST_F(Page, OperandTextOfEveryAddressingMode)
{
    const operand_case cases[] = {
        {{0x42, 0x12}, 0, 0, "N/A", "", 2},
        {{0x09, 0x12, 0x34}, 0, 1, "ORA", "#$12", 2},
        {{0x09, 0x12, 0x34}, 1, 0, "ORA", "#$3412", 3},
        {{0xA2, 0x12, 0x34}, 1, 0, "LDX", "#$12", 2},
        {{0xA2, 0x12, 0x34}, 0, 1, "LDX", "#$3412", 3},
        {{0xC2, 0x30}, 1, 1, "REP", "#$30", 2},
        {{0x00, 0x12}, 1, 1, "BRK", "#$12", 2},
        {{0x0A}, 0, 0, "ASL", "A", 1},
        {{0x82, 0x12, 0x34}, 0, 0, "BRL", "$3412", 3},
        {{0xEA}, 0, 0, "NOP", "", 1},
        {{0xF4, 0x12, 0x34}, 0, 0, "PEA", "", 3},
        {{0xD4, 0x12}, 0, 0, "PEI", "", 2},
        {{0x62, 0x12, 0x34}, 0, 0, "PER", "", 3},
        {{0x02, 0x12}, 0, 0, "COP", "", 2},
        {{0x48}, 0, 0, "PHA", "", 1},
        {{0xA5, 0x12}, 0, 0, "LDA", "D,$12", 2},
        {{0xB5, 0x12}, 0, 0, "LDA", "D,$12,X", 2},
        {{0xB6, 0x12}, 0, 0, "LDX", "D,$12,Y", 2},
        {{0xB2, 0x12}, 0, 0, "LDA", "(D,$12)", 2},
        {{0xA1, 0x12}, 0, 0, "LDA", "(D,$12,X)", 2},
        {{0xB1, 0x12}, 0, 0, "LDA", "(D,$12),Y", 2},
        {{0xA7, 0x12}, 0, 0, "LDA", "[D,$12]", 2},
        {{0xB7, 0x12}, 0, 0, "LDA", "[D,$12],Y", 2},
        {{0xAD, 0x12, 0x34}, 0, 0, "LDA", "$3412", 3},
        {{0xBD, 0x12, 0x34}, 0, 0, "LDA", "$3412,X", 3},
        {{0xB9, 0x12, 0x34}, 0, 0, "LDA", "$3412,Y", 3},
        {{0xAF, 0x12, 0x34, 0x56}, 0, 0, "LDA", "$563412", 4},
        {{0xBF, 0x12, 0x34, 0x56}, 0, 0, "LDA", "$563412,X", 4},
        {{0xA3, 0x12}, 0, 0, "LDA", "S,$12", 2},
        {{0xB3, 0x12}, 0, 0, "LDA", "(S,$12),Y", 2},
        {{0x6C, 0x12, 0x34}, 0, 0, "JMP", "($3412)", 3},
        {{0xDC, 0x12, 0x34}, 0, 0, "JML", "($3412)", 3},
        {{0x7C, 0x12, 0x34}, 0, 0, "JMP", "($3412,X)", 3},
        {{0xFC, 0x12, 0x34}, 0, 0, "JSR", "($3412,X)", 3},
        // Block moves store destination then source; the text names the source bank first.
        {{0x54, 0x12, 0x34}, 0, 0, "MVN", "$34,$12", 3},
        {{0x44, 0x7E, 0x80}, 1, 1, "MVP", "$80,$7E", 3},
        // Branches: HiROM at 0x100 shows the target as it is.
        {{0x10, 0x12}, 0, 0, "BPL", "$0114", 2},
        {{0x80, 0x80}, 0, 0, "BRA", "$0082", 2},
    };
    for (const operand_case& c : cases) {
        // HiROM without a header makes offset and address equal, which keeps the branch cases
        // simple: BPL at 0x100 with 0x12 gives 0x102 + 0x12 = $0114, and BRA with 0x80 gives 0x102
        // - 0x80 = $0082.
        image(0x1000, 0, 1, 0x100, c.code);
        p_m = c.m;
        p_x = c.x;
        show_at(0x100);
        const std::string what = "opcode " + std::to_string(c.code[0]) + " m " + std::to_string(c.m) + " x " +
                                 std::to_string(c.x);
        EXPECT_EQ(listing_row(2).mnemonic, c.mnemonic) << what;
        EXPECT_EQ(listing_row(2).operand, c.text) << what;
        // The length is read from where row 3 begins, in decimal: a three-byte instruction at
        // 0x100 puts "259" there.
        EXPECT_EQ(listing_row(3).offset, std::to_string(0x100 + c.length)) << what;
    }
}

// The third case starts at $FFFE of bank 00. The next instruction would lie at ROM offset 0x8000,
// and 0x10 more gives 0x8010, shown without a bank as $8010.
TEST_F(Page, LoRomBranchTargetsKeepBit15EvenBeforeTheRom)
{
    struct {
        std::int32_t at;
        std::uint8_t displacement;
        const char* text;
    } cases[] = {
        {512, 0xFE, "$8000"},            // branch to itself at the first byte of the ROM
        {512, 0x80, "$FF82"},            // -128 from there: before the ROM, two's complement
        {512 + 0x7FFE, 0x10, "$8010"},   // across the bank end: low 16 bits, bit 15 set
    };
    for (const auto& c : cases) {
        // The length 0x10200 is the header plus two 32 KiB banks, so the branch across the bank
        // end still has its target inside the image.
        image(0x10200, 512, 0, c.at, {0x80, c.displacement});
        show_at(c.at);
        EXPECT_EQ(listing_row(2).operand, c.text) << c.at << " " << int(c.displacement);
    }
}

// A pane row holds six bytes at three cells each, hence 18 cells: columns 2 to 19 for code and 25
// to 42 for data. The example has 20 bytes, so row 5, which starts at byte 18, shows its last two
// and then zeros.
TEST_F(Page, CodeAndDataPanes)
{
    image(0x8200, 512, 0, 512, example);
    fbuffer[0x1000] = 0x00;
    fbuffer[0x1001] = 0x41;
    fbuffer[0x1002] = 0xB3;
    fbuffer[0x1003] = 0x20;
    show_at(512, 0x1000);
    EXPECT_EQ(cells(win_hexedit, 1, 2, 5), "CODE");
    EXPECT_EQ(attr_at(win_hexedit, 2, 1), 0x1C);
    EXPECT_EQ(cells(win_hexedit, 2, 2, 19), "78 A9 01 8D 00 21 ");
    EXPECT_EQ(cells(win_hexedit, 3, 2, 19), "22 56 34 12 D0 FE ");
    EXPECT_EQ(cells(win_hexedit, 5, 2, 19), "80 05 00 00 00 00 ");
    EXPECT_EQ(attr_at(win_hexedit, 3, 2), 0x1F);
    EXPECT_EQ(cells(win_hexedit, 1, 25, 28), "DATA");
    EXPECT_EQ(cells(win_hexedit, 2, 25, 42), "00 41 B3 20 00 00 ");
    // A zero byte leaves its character cell blank; any other byte is its own glyph.
    EXPECT_EQ(cells(win_hexedit, 2, 46, 51), " A\xB3   ");
    EXPECT_EQ(attr_at(win_hexedit, 46, 2), 0x1F);
}

TEST_F(Page, PanesAndRowsEndWithTheImage)
{
    // The code base at the upper bound of the code-base keys, and the data pane copied there.
    const std::int32_t len = 0x8000;
    image(len, 0, 0);
    std::fill(fbuffer.begin(), fbuffer.end(), 0xEA);
    // The 0xEA bytes drawn here must be gone after the next draw. Without them, a pane that merely
    // skipped the cells past the end would still look blank and pass.
    show_at(0x100, 0x100);   // fill both panes and all rows first
    fbuffer[len - 2] = 0x22;   // JSL with only one operand byte left
    fbuffer[len - 1] = 0x41;
    // The 24 bytes from len - 24 fill code rows 2 to 5 exactly, so rows 6 to 9 must be wiped. The
    // data pane has five bytes left and already blanks the sixth place of its first row.
    show_at(len - 24, len - 5);
    // The code pane shows the last 24 bytes, then blanks.
    EXPECT_EQ(cells(win_hexedit, 5, 2, 19), "EA EA EA EA 22 41 ");
    for (int r = 6; r <= 9; ++r) EXPECT_EQ(cells(win_hexedit, r, 2, 19), std::string(18, ' ')) << r;
    EXPECT_EQ(cells(win_hexedit, 2, 25, 42), "EA EA EA 22 41    ");
    EXPECT_EQ(cells(win_hexedit, 2, 46, 51), "\xEA\xEA\xEA\x22\x41 ");
    for (int r = 3; r <= 9; ++r) {
        EXPECT_EQ(cells(win_hexedit, r, 25, 42), std::string(18, ' ')) << r;
        EXPECT_EQ(cells(win_hexedit, r, 46, 51), std::string(6, ' ')) << r;
    }

    // Near the end: the JSL that does not fit shows only its place; rows past the end step one byte.
    show_at(len - 8);
    expect_rows({{"32760", "00:FFF8", "NOP", ""},
                 {"32761", "00:FFF9", "NOP", ""},
                 {"32762", "00:FFFA", "NOP", ""},
                 {"32763", "00:FFFB", "NOP", ""},
                 {"32764", "00:FFFC", "NOP", ""},
                 {"32765", "00:FFFD", "NOP", ""},
                 {"32766", "00:FFFE", "", ""},
                 {"32770", "01:8002", "", ""}});
}

// These images are shorter than the four bytes that a table entry needs after its start, so
// opsize_count must be 0. Row 2 has to be drawn without the table, with its text only if the whole
// instruction fits.
TEST_F(Page, InstructionsAtTheVeryEndOfTinyImages)
{
    struct {
        std::int32_t len;
        std::uint8_t first;
        const char* mnemonic;
        const char* text;
    } cases[] = {
        {0, 0x00, "", ""},
        {1, 0xEA, "NOP", ""},   // a one-byte instruction that is the last byte of the image
        {1, 0x0A, "ASL", "A"},
        {1, 0xA9, "", ""},      // its operand byte would lie past the end
        {2, 0xA9, "LDA", "#$00"},
        {3, 0x5C, "", ""},
    };
    for (const auto& c : cases) {
        image(c.len, 0, 1);
        // An image of length 0 has no byte to set, so the write must be skipped.
        if (c.len > 0) fbuffer[0] = c.first;
        show_at(vector_target(0x0000), 0);
        EXPECT_EQ(opsize_count, 0) << c.len;
        EXPECT_EQ(listing_row(2), (row{"0", "00:0000", c.mnemonic, c.text})) << c.len << " " << int(c.first);
        EXPECT_EQ(cells(win_hexedit, 2, 2, 4), c.len > 0 ? cells(win_hexedit, 2, 25, 27) : "   ");
        // Each byte takes three cells, so the blanks begin at 2 + 3 * len: for len 2 that is
        // column 8, with twelve cells left.
        EXPECT_EQ(cells(win_hexedit, 2, 2 + 3 * c.len, 19), std::string(18 - 3 * c.len, ' ')) << c.len;
    }
}

TEST_F(Page, BarMarksTheTopRowAndBothWindowsReachTheScreen)
{
    image(0x8200, 512, 0, 512, example);
    show_at(512);
    for (int c = 1; c <= 40; ++c) EXPECT_EQ(attr_at(win_listing, c, 2), 0x1F) << c;
    EXPECT_EQ(attr_at(win_listing, 41, 2), 0x4F);
    EXPECT_EQ(attr_at(win_listing, 2, 3), 0x4F);
    // Each window is 80 by 12 cells, stored as character then attribute, two bytes a cell. The
    // second window goes to the screen twelve rows below the first.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 80; ++x) {
            const plat::cell top = plat::screen[y * 80 + x];
            const plat::cell bottom = plat::screen[(y + 12) * 80 + x];
            ASSERT_EQ(top.ch, win_dow[0].cont[2 * (y * 80 + x)]) << x << "," << y;
            ASSERT_EQ(top.attr, win_dow[0].cont[2 * (y * 80 + x) + 1]) << x << "," << y;
            ASSERT_EQ(bottom.ch, win_dow[1].cont[2 * (y * 80 + x)]) << x << "," << y;
            ASSERT_EQ(bottom.attr, win_dow[1].cont[2 * (y * 80 + x) + 1]) << x << "," << y;
        }
    // The '5' of "512" and the 'S' of "SEI" tie the copy to fixed places; comparing buffers alone
    // would also pass if both were blank.
    EXPECT_EQ(plat::screen[2 * 80 + 2].ch, '5');
    EXPECT_EQ(plat::screen[2 * 80 + 22].ch, 'S');
}

TEST_F(Page, RowsStartWhereSteppingThroughTheTableLeads)
{
    // The fixed seed repeats the same 300 rounds in every run, so a failing round number can be
    // looked up again.
    std::mt19937 rng(4);
    for (int round = 0; round < 300; ++round) {
        const std::int32_t len = 32768 + static_cast<std::int32_t>(rng() % 40000);
        const std::int32_t header = rng() % 2 ? 512 : 0;
        image(len, header, static_cast<std::int32_t>(rng() % 2));
        for (auto& b : fbuffer) b = static_cast<std::uint8_t>(rng());
        p_m = static_cast<std::int32_t>(rng() % 2);
        p_x = static_cast<std::int32_t>(rng() % 2);
        // The code base lies between the first ROM byte and len - 24, both included, so the table
        // has at least one entry.
        const std::int32_t code_base = header + static_cast<std::int32_t>(rng() % (len - 24 - header + 1));
        oldbase = code_base;
        dat_base = header;
        buildtable();
        // Some steps forward, as the workspace takes them, never past flen - 30.
        const int steps = static_cast<int>(rng() % 300);
        // Stopping at len - 30 keeps the top row on a filled entry, as the table reaches up to len
        // - 4.
        for (int s = 0; s < steps && asmbase + opsize[n_dis] <= len - 30; ++s) asmbase += opsize[n_dis++];
        asmpage();
        std::int64_t f = asmbase;
        // Entries from opsize_count on may be left over from an earlier round, so rows beyond the
        // table are not compared.
        for (int r = 2; r <= 9 && n_dis + (r - 2) < opsize_count; ++r) {
            ASSERT_EQ(listing_row(r).offset, std::to_string(f))
                << "round " << round << " row " << r << " code base " << code_base << "\n" << listing_dump();
            f += opsize[n_dis + r - 2];
        }
    }
}

}  // namespace
