// Opening the workspace, its refusals, the listing keys, the key strips and closing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/listing.h"
#include "disasm/page.h"
#include "fixture.h"

using namespace ws;

namespace {

// ==== Refusals ====

struct refusal_case {
    const char* id;
    std::vector<session::file> files;
    const char* line4;
    const char* line5;
};

bytes mz_image()
{
    bytes b(40000, 0);
    b[0] = 'M';
    b[1] = 'Z';
    return b;
}

void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.id; }

class Refusal : public ::testing::TestWithParam<refusal_case> {};

TEST_P(Refusal, ShowsItsMessageUntilEscAndLeavesTheScreenAsItWas)
{
    const refusal_case& c = GetParam();
    session s{c.files};
    if (!c.files.empty()) load_first_file(s);
    s.tap(key_down);
    const auto before = screen_cells(s);
    s.tap(key_enter);
    EXPECT_EQ(s.text(4, 4, 4 + static_cast<int>(std::string(c.line4).size())), c.line4) << s.dump();
    EXPECT_EQ(s.attr(4, 4), 0x2F);
    if (c.line5) {
        EXPECT_EQ(s.text(5, 4, 4 + static_cast<int>(std::string(c.line5).size())), c.line5);
    }
    EXPECT_EQ(s.text(8, 4, 20), "Please press ESC");
    EXPECT_EQ(s.attr(4, 8), 0x3F);
    EXPECT_EQ(s.text(24, 1, 7), " Alt_D");   // the key strip is up, the listing is not
    EXPECT_EQ(s.text(2, 2, 12), "          ");
    // Nothing but Esc ends the refusal.
    s.tap(key_enter).tap(key_down);
    EXPECT_EQ(s.text(8, 4, 20), "Please press ESC");
    s.tap(key_esc);
    EXPECT_EQ(screen_cells(s), before) << s.dump();
    // The main menu runs again: Esc there ends the program.
    s.tap(key_esc);
    s.expect_exit(0);
}

INSTANTIATE_TEST_SUITE_P(
    Images, Refusal,
    ::testing::Values(
        refusal_case{"NoImage", {}, "Open A FILE first !!!!", nullptr},
        refusal_case{"Executable",
                     {{"PROG.EXE", mz_image()}},
                     "This is an PC executable !! ",
                     "Where gonna work with a 65c816 not an intel x86!"},
        refusal_case{"TooSmall",
                     {{"SMALL.BIN", bytes(32767, 0xEA)}},
                     "If this is a ROM I'm Santa Claus, open A rom!!",
                     "Roms are always bigger than 32767 Bytes!  "}),
    [](const auto& info) { return std::string(info.param.id); });

TEST(Workspace, ThirtyTwoKilobytesAreEnoughAndTheRulesMissingHeaderReadsAsZero)
{
    // A 32 KiB dump without copier header: the header and a reset vector of $8000 at its end.
    bytes dump(32768, 0xEA);
    dump[0x7FFC] = 0x00, dump[0x7FFD] = 0x80;
    session s{{{"EXACT.BIN", dump}}};
    load_and_open(s);
    EXPECT_EQ(s.text(0, 2, 8), "65C816") << s.dump();
    EXPECT_EQ(top_offset(s), "0");
    EXPECT_EQ(top_mnemonic(s), "NOP");
    EXPECT_EQ(data_offset(s), 0);

    // The loader's rule takes every 32 KiB file for one with a copier header, whose header
    // place lies past the end: F3 reads it so, and both vectors read as 0.
    s.tap(key_esc).tap(key_up).tap(key_enter).tap(key_f3).tap(key_esc);
    open_workspace(s);
    EXPECT_EQ(top_offset(s), "512") << s.dump();
    EXPECT_EQ(top_mnemonic(s), "NOP");
    EXPECT_EQ(data_offset(s), 512);
}

// A refusal after an earlier listing: the message stands in empty panes, and the next image
// that passes gets its listing and bar back.
TEST(Workspace, ARefusalAfterAListingIsWrittenOverClearedPanes)
{
    session s{{{"GAME.SMC", make_image(lorom)}, {"SMALL.BIN", bytes(1000, 0xEA)}}};
    load_and_open(s);
    ASSERT_EQ(top_mnemonic(s), "SEI") << s.dump();
    s.tap(key_esc).tap(key_up).tap(key_enter).tap(key_down, true).tap(key_enter).tap(key_esc);
    open_workspace(s);
    const std::string line4 = "If this is a ROM I'm Santa Claus, open A rom!!";
    const std::string line5 = "Roms are always bigger than 32767 Bytes!  ";
    const std::string press = "Please press ESC";
    for (int r = 1; r <= 10; ++r) {
        std::string expected(78, ' ');
        if (r == 4) expected.replace(3, line4.size(), line4);
        if (r == 5) expected.replace(3, line5.size(), line5);
        if (r == 8) expected.replace(3, press.size(), press);
        EXPECT_EQ(s.text(r, 1, 79), expected) << "listing row " << r << "\n" << s.dump();
        EXPECT_EQ(s.text(12 + r, 1, 79), std::string(78, ' ')) << "hex editor row " << r;
    }
    EXPECT_EQ(s.attr(1, 2), 0x4F) << "no bar left on the top row";
    EXPECT_EQ(s.attr(1, 14), 0x1F);
    s.tap(key_esc);

    // Back to the cartridge: its listing and bar as on the first opening.
    s.tap(key_up).tap(key_enter).tap(key_enter).tap(key_esc);   // the list opens on its first file
    open_workspace(s);
    EXPECT_EQ(top_mnemonic(s), "SEI") << s.dump();
    EXPECT_EQ(s.attr(1, 2), 0x1F);
    EXPECT_EQ(s.attr(40, 2), 0x1F);
    EXPECT_EQ(s.attr(41, 2), 0x4F);
}

// ==== Entry at the reset vector ====

class Entry : public ::testing::TestWithParam<layout> {};

TEST_P(Entry, TopRowIsTheResetVectorTargetWithTheDataPaneAtTheHeaderEnd)
{
    const layout& l = GetParam();
    session s{{{"GAME.SMC", make_image(l)}}};
    load_and_open(s);
    EXPECT_EQ(top_offset(s), std::to_string(l.reset())) << s.dump();
    EXPECT_EQ(top_address(s), "00:8100");
    EXPECT_EQ(top_mnemonic(s), "SEI");
    EXPECT_EQ(s.text(3, 22, 25), "LDA");
    EXPECT_EQ(code_base(s), l.reset());
    EXPECT_EQ(opcode_no(s), 0);
    EXPECT_EQ(data_offset(s), l.headr());
    EXPECT_EQ(act_window(s), "CODE");
    EXPECT_EQ(s.text(24, 1, 7), " Alt_D");
    // The listing's top row carries bar 2 over columns 1-40.
    EXPECT_EQ(s.attr(1, 2), 0x1F);
    EXPECT_EQ(s.attr(40, 2), 0x1F);
    EXPECT_EQ(s.attr(41, 2), 0x4F);
}

TEST_P(Entry, NGoesToTheNmiVectorAndHomeBackToTheReset)
{
    const layout& l = GetParam();
    session s{{{"GAME.SMC", make_image(l)}}};
    load_and_open(s);
    s.tap(key_down).tap(key_n);
    EXPECT_EQ(top_offset(s), std::to_string(l.nmi())) << s.dump();
    EXPECT_EQ(code_base(s), l.nmi());
    EXPECT_EQ(opcode_no(s), 0);
    s.tap(key_home, true);
    EXPECT_EQ(top_offset(s), std::to_string(l.reset()));
    EXPECT_EQ(code_base(s), l.reset());
}

INSTANTIATE_TEST_SUITE_P(Layouts, Entry, ::testing::ValuesIn(all_layouts),
                         [](const auto& info) {
                             return std::string(info.param.hirom ? "HiROM" : "LoROM") +
                                    (info.param.header ? "WithHeader" : "");
                         });

// ==== A reset vector near the end of the image ====

struct near_end_case {
    const char* id;
    bool hirom;
    std::size_t size;
};

void PrintTo(const near_end_case& c, std::ostream* os) { *os << c.id; }

// A cartridge without copier header whose reset vector $FFFB leads 5 bytes before the end:
// SEI, XCE, then an SBC long whose operand would run past the end.
bytes vector_at_the_end(const near_end_case& c)
{
    bytes b(c.size, 0xEA);
    const std::size_t h = c.hirom ? 0xFFC0 : 0x7FC0;
    const std::string name = "KEVO VECTOR AT END   ";
    std::copy(name.begin(), name.end(), b.begin() + static_cast<std::ptrdiff_t>(h));
    b[h + 0x15] = c.hirom ? 0x21 : 0x20;
    b[h + 0x3C] = 0xFB, b[h + 0x3D] = 0xFF;
    b[c.size - 5] = 0x78;   // SEI; the vector's own bytes follow: FB (XCE), FF (SBC long)
    return b;
}

class NearTheEnd : public ::testing::TestWithParam<near_end_case> {};

TEST_P(NearTheEnd, TheListingStartsAtTheVectorAndEveryKeyStaysInside)
{
    const near_end_case& c = GetParam();
    const long target = static_cast<long>(c.size) - 5;
    session s{{{"END.SFC", vector_at_the_end(c)}}};
    load_and_open(s);
    EXPECT_EQ(top_offset(s), std::to_string(target)) << s.dump();
    EXPECT_EQ(code_base(s), target);
    EXPECT_EQ(top_address(s), "00:FFFB");
    EXPECT_EQ(top_mnemonic(s), "SEI");
    EXPECT_EQ(s.text(3, 22, 25), "XCE");
    EXPECT_EQ(s.text(4, 2, 8), std::to_string(target + 2) + " ");
    EXPECT_EQ(s.text(4, 22, 40), std::string(18, ' ')) << "an instruction cut by the end shows no text";
    EXPECT_EQ(s.text(14, 2, 19), "78 FB FF EA EA   ");

    // Down and PgDn find no row that fits.
    const auto at_vector = screen_cells(s);
    s.tap(key_down).tap(key_pgdn);
    EXPECT_EQ(screen_cells(s), at_vector) << s.dump();
    // + leaves a code base past flen - 24 where it is; - moves it back a byte; Home returns.
    s.tap(key_equals);
    EXPECT_EQ(code_base(s), target);
    s.tap(key_minus);
    EXPECT_EQ(code_base(s), target - 1);
    s.tap(key_home, true);
    EXPECT_EQ(code_base(s), target);
    EXPECT_EQ(top_offset(s), std::to_string(target));
    // The widths re-synchronise within the few instructions there are.
    s.tap(key_a).tap(key_x);
    EXPECT_EQ(top_offset(s), std::to_string(target));
    s.tap(key_esc);
    EXPECT_THAT(s.text(9, 30, 50), ::testing::HasSubstr("MAIN MENU")) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Layouts, NearTheEnd,
                         ::testing::Values(near_end_case{"HiRom64KiB", true, 0x10000},
                                           near_end_case{"LoRom32KiB", false, 0x8000}),
                         [](const auto& info) { return std::string(info.param.id); });

// ==== Listing steps ====

TEST(Workspace, PgUpNeedsEightRowsAboveOnceTheTopRowLeftTheCodeBase)
{
    session s{{{"GAME.SMC", make_image(lorom_h)}}};
    load_and_open(s);
    for (int k = 0; k < 7; ++k) s.tap(key_down);
    EXPECT_EQ(opcode_no(s), 7);
    s.tap(key_pgup);
    EXPECT_EQ(opcode_no(s), 7);
    s.tap(key_down).tap(key_pgup);
    EXPECT_EQ(opcode_no(s), 0);
    EXPECT_EQ(top_offset(s), std::to_string(lorom_h.reset()));
    // Sample code: SEI(1) LDA #(2) STA abs(3) JSL(4) BNE(2) LDA d,x(2) JMP long(4) BRA(2).
    s.tap(key_pgdn);
    EXPECT_EQ(opcode_no(s), 8);
    EXPECT_EQ(code_offset(s), lorom_h.reset() + 20);
    s.tap(key_up);
    EXPECT_EQ(code_offset(s), lorom_h.reset() + 18);
    EXPECT_EQ(top_mnemonic(s), "BRA");
}

TEST(Workspace, DownNearTheEndOnlyRedraws)
{
    const bytes image = make_image(lorom);
    const int flen = static_cast<int>(image.size());
    session s{{{"GAME.SMC", image}}};
    load_and_open(s);
    // Code base 33 bytes before the end: three NOPs fit before the top row would pass flen - 30.
    s.chord(key_ctrl, key_g).type(std::to_string(flen - 33) + "\r");
    ASSERT_EQ(code_base(s), flen - 33) << s.dump();
    for (int k = 0; k < 6; ++k) s.tap(key_down);
    EXPECT_EQ(code_offset(s), flen - 30);
    EXPECT_EQ(opcode_no(s), 3);
    s.tap(key_pgdn);
    EXPECT_EQ(code_offset(s), flen - 30);
    EXPECT_EQ(opcode_no(s), 3);
}

TEST(Workspace, PlusStopsTwentyFourBytesBeforeTheEndAndMinusAtTheHeaderEnd)
{
    const bytes image = make_image(lorom_h);
    const int flen = static_cast<int>(image.size());
    session s{{{"GAME.SMC", image}}};
    load_and_open(s);
    s.chord(key_ctrl, key_g).type(std::to_string(flen - 26) + "\r");
    s.tap(key_down);
    s.tap(key_equals);
    EXPECT_EQ(code_base(s), flen - 25);
    EXPECT_EQ(opcode_no(s), 0);   // every change of the code base puts the top row on it
    s.hold(key_equals, 1000);
    EXPECT_EQ(code_base(s), flen - 24) << s.dump();
    EXPECT_EQ(code_offset(s), flen - 24);

    s.chord(key_ctrl, key_g).type("514\r");
    s.tap(key_minus);
    EXPECT_EQ(code_base(s), 513);
    s.hold(key_minus, 1000);
    EXPECT_EQ(code_base(s), 512);
    EXPECT_EQ(top_offset(s), "512");
}

TEST(Workspace, WidthTogglesResynchroniseForwardOnly)
{
    // A9 00 EA: LDA #$00, NOP with an 8-bit accumulator; one LDA #$EA00 with a 16-bit one.
    bytes code = {0xA9, 0x00, 0xEA, 0xEA, 0xEA};
    session s{{{"GAME.SMC", make_image(lorom, code)}}};
    load_and_open(s);
    ASSERT_EQ(p_m, 0);
    s.tap(key_down);
    EXPECT_EQ(top_mnemonic(s), "NOP");
    EXPECT_EQ(code_offset(s), lorom.reset() + 2);
    s.tap(key_a);
    EXPECT_EQ(s.text(14, 60, 62), "16");
    EXPECT_EQ(code_offset(s), lorom.reset() + 3) << s.dump();
    EXPECT_EQ(opcode_no(s), 1);
    s.tap(key_a);
    EXPECT_EQ(s.text(14, 60, 62), "8 ");
    EXPECT_EQ(code_offset(s), lorom.reset() + 3);
    EXPECT_EQ(opcode_no(s), 2);

    // X toggles the index width the same way; held, it keeps toggling every 200 ms.
    s.hold(key_x, 1000);   // toggles at 0, 200, 400, 600 and 800 ms
    EXPECT_EQ(s.text(15, 60, 62), "16");
    EXPECT_EQ(p_x, 1);
}

TEST(Workspace, InsertStartsTheDataPaneAtTheTopRow)
{
    session s{{{"GAME.SMC", make_image(hirom_h)}}};
    load_and_open(s);
    s.tap(key_down).tap(key_down).tap(key_ins, true);
    EXPECT_EQ(data_offset(s), hirom_h.reset() + 3);
    // The data pane shows the bytes from there: 8D 00 21 (STA $2100).
    EXPECT_EQ(s.text(14, 25, 33), "8D 00 21");
    EXPECT_EQ(s.text(14, 2, 10), "8D 00 21");
}

// ==== Key strips and closing ====

TEST(Workspace, MSwapsTheKeyStripsAndLeavingRestoresRowTwentyFour)
{
    session s{{{"GAME.SMC", make_image(lorom)}}};
    load_first_file(s);
    s.tap(key_down);
    const auto before = screen_cells(s);
    s.tap(key_enter);
    EXPECT_EQ(s.text(24, 1, 7), " Alt_D");
    s.tap(key_m);
    EXPECT_EQ(s.text(24, 1, 7), "Ctrl_S") << s.dump();
    s.tap(key_m);
    EXPECT_EQ(s.text(24, 1, 7), " Alt_D");
    // Held, M swaps once: it is cleared after acting and only a repeat would act again.
    s.hold(key_m, 1000);
    EXPECT_EQ(s.text(24, 1, 7), "Ctrl_S");
    s.tap(key_esc);
    EXPECT_EQ(screen_cells(s), before) << s.dump();
    // The next opening starts with strip 1 again.
    s.tap(key_enter);
    EXPECT_EQ(s.text(24, 1, 7), " Alt_D");
}

}  // namespace
