// Symbols as a user meets them: the assembler's files beside the ROM are read at the load and
// their names show in the listing; L lists and finds them; Ctrl+L names the top row and the
// name is there after the next load; F5 writes source that assembles back to the ROM's bytes.
#include <gtest/gtest.h>

#include <string>

#include "ca65.h"
#include "core/labels.h"
#include "fixture.h"

using namespace ws;

namespace {

std::string text_of(const bytes& b) { return std::string(b.begin(), b.end()); }
bytes bytes_of(const std::string& s) { return bytes(s.begin(), s.end()); }

// The notes column of listing row `row` (2 to 9).
std::string note(const session& s, int row) { return trim(s.text(row, 42, 79)); }

// A 64 KiB LoROM image that ld65 links from two banks, with the debug file it writes: the
// labels of bank 1 have file offsets 0x8000 on, which only the segment's output offset gives.
struct linked {
    bytes rom, dbg;
};

linked assemble_rom()
{
    const std::string source = R"(.p816
.segment "CODE"
reset:
    sei
    clc
    xce
    jsl far_routine
main_loop:
    bra main_loop
.segment "BANK1"
    nop
far_routine:
    lda #$12
    rtl
.segment "HEADER"
    .byte "KEVO LINKED TEST     "
    .byte $20, $00, $08, $00, $01, $00, $00
    .word $0000, $FFFF
    .res $3C - $20, 0
    .word reset, 0
)";
    const std::string config = R"(MEMORY {
  ROM0: start = $008000, size = $8000, file = %O, fill = yes, fillval = $EA;
  ROM1: start = $018000, size = $8000, file = %O, fill = yes, fillval = $EA;
}
SEGMENTS {
  CODE: load = ROM0, type = ro;
  HEADER: load = ROM0, type = ro, start = $00FFC0;
  BANK1: load = ROM1, type = ro;
}
)";
    const ca65::result r = ca65::assemble(source, config, {"out.bin", "out.dbg"});
    EXPECT_TRUE(r.ok) << r.log;
    return {r.files.at("out.bin"), r.files.at("out.dbg")};
}

TEST(Symbols, TheLinkersDebugFileNamesTheListing)
{
    if (!ca65::available()) GTEST_SKIP() << "ca65/ld65 (cc65) not installed";
    const linked l = assemble_rom();
    ASSERT_EQ(l.rom.size(), 0x10000u);
    session s{{{"GAME.SFC", l.rom}, {"GAME.dbg", l.dbg}}};
    s.tap(key_enter).tap(key_enter);
    EXPECT_EQ(trim(s.text(13, 44, 79)), "LABELS : 3 from GAME.dbg") << s.dump();
    s.tap(key_esc);
    open_workspace(s);
    EXPECT_EQ(note(s, 2), "reset:");
    EXPECT_EQ(note(s, 5), "\u2192 far_routine");
    EXPECT_EQ(note(s, 6), "main_loop: \u2192 main_loop");
    // The label leads where the listing goes.
    s.tap(key_down).tap(key_down).tap(key_down).tap(key_enter);
    EXPECT_EQ(code_base(s), 0x8001);
    EXPECT_EQ(note(s, 2), "far_routine:");
}

TEST(Symbols, FilesOfEveryFormatAreFoundWhateverTheCaseOfTheirExtension)
{
    // GAME.BIN sorts first in the file menu, so that Enter loads it.
    session s{{{"GAME.BIN", make_image(lorom)},
               {"GAME.SYM", bytes_of("[labels]\n00:8100 reset_entry\n00:8106 the_jsl\n")},
               {"game.mlb", bytes_of("SnesPrgRom:0103:the_store\n")},   // another base name
               {"GAME.Mlb", bytes_of("SnesPrgRom:0101:load_it\nSnesRegister:2100:screen_on\nbroken line\n")}}};
    s.tap(key_enter).tap(key_enter);
    const std::string row = trim(s.text(13, 44, 79));
    EXPECT_EQ(row.substr(0, 16), "LABELS : 4 from ") << row;
    EXPECT_EQ(row.substr(row.size() - 11), ", 1 skipped") << row;
    s.tap(key_esc);
    open_workspace(s);
    EXPECT_EQ(note(s, 2), "reset_entry:");
    EXPECT_EQ(note(s, 3), "load_it:");
    EXPECT_EQ(note(s, 4), "screen_on");   // the user's name wins over INIDISP
    EXPECT_EQ(note(s, 5).substr(0, 8), "the_jsl:");
}

TEST(Symbols, TheListFindsByWhatIsTypedAndGoesThere)
{
    session s{{{"GAME.SMC", make_image(lorom)},
               {"GAME.mlb", bytes_of("SnesPrgRom:0200:player_update\nSnesPrgRom:0300:enemy_update\n"
                                     "SnesPrgRom:0400:draw_player\nSnesWorkRam:0010:player_x\n")}}};
    load_and_open(s);
    s.tap(key_l);
    EXPECT_NE(s.text(2, 8, 72).find("LABELS"), std::string::npos) << s.dump();
    EXPECT_EQ(s.text(5, 10, 30), "draw_player         ");   // sorted by name
    EXPECT_EQ(s.text(6, 10, 30), "enemy_update        ");
    s.type("PLAY");   // a part of the name, whatever its case
    EXPECT_EQ(s.text(21, 10, 16), "3 of 4");
    EXPECT_EQ(s.text(5, 10, 21), "draw_player");
    EXPECT_EQ(s.text(7, 10, 18), "player_x");
    s.type("\b\b\b\bup");
    EXPECT_EQ(s.text(21, 10, 16), "2 of 4");
    // Down to player_update, Enter: the code base moves there.
    s.type(std::string("\0\x50", 2));
    s.type("\r");
    EXPECT_EQ(code_base(s), 0x200);
    EXPECT_EQ(note(s, 2), "player_update:");

    // RAM has no place in the listing: Enter does nothing, Esc closes.
    s.tap(key_l);
    s.type("player_x");
    s.type("\r");
    EXPECT_EQ(s.text(21, 10, 16), "1 of 4");
    s.type("\x1b");
    EXPECT_EQ(code_base(s), 0x200);
}

TEST(Symbols, ANameGivenToTheTopRowIsWrittenAtOnceAndReadAtTheNextLoad)
{
    session s{{{"GAME.SMC", make_image(lorom)}}};
    load_and_open(s);
    s.chord(key_ctrl, key_l);
    s.type("1st\r");   // not a label name: the prompt says so and stays
    EXPECT_NE(s.text(13, 31, 49).find("Not a label name"), std::string::npos) << s.dump();
    s.type("\b\b\bstart_here\r");
    EXPECT_EQ(note(s, 2), "start_here:");
    ASSERT_TRUE(s.exists("GAME.mlb"));
    EXPECT_EQ(text_of(s.read("GAME.mlb")), "SnesPrgRom:0100:start_here\n");

    // Leave, load again (the main menu's bar is on DISASSEMBLE): the name is back.
    s.tap(key_esc).tap(key_up);
    load_and_open(s);
    EXPECT_EQ(note(s, 2), "start_here:");
    // An empty name takes it away, in the file too.
    s.chord(key_ctrl, key_l);
    s.type(std::string(10, '\b') + "\r");
    EXPECT_EQ(note(s, 2), "");
    EXPECT_EQ(text_of(s.read("GAME.mlb")), "");
}

TEST(Symbols, ASymFileKeepsItsOwnForm)
{
    session s{{{"GAME.SMC", make_image(lorom)}, {"GAME.sym", bytes_of("[labels]\n00:8103 old_name\n")}}};
    load_and_open(s);
    s.chord(key_ctrl, key_l).type("entry\r");
    const std::string sym = text_of(s.read("GAME.sym"));
    EXPECT_NE(sym.find("[labels]\n"), std::string::npos) << sym;
    EXPECT_NE(sym.find("00:8100 entry\n"), std::string::npos) << sym;
    EXPECT_NE(sym.find("00:8103 old_name\n"), std::string::npos) << sym;
    EXPECT_FALSE(s.exists("GAME.mlb"));
}

TEST(Symbols, F5WritesSourceThatAssemblesBackToTheRange)
{
    if (!ca65::available()) GTEST_SKIP() << "ca65/ld65 (cc65) not installed";
    session s{{{"GAME.SMC", make_image(lorom)}}};
    load_and_open(s);
    s.tap(key_f5);
    EXPECT_NE(s.text(11, 29, 51).find("Wrote GAME.s"), std::string::npos) << s.dump();
    s.type(" ");   // any key closes the report
    EXPECT_EQ(top_mnemonic(s), "SEI");
    const std::string src = text_of(s.read("GAME.s"));
    const ca65::result r = ca65::assemble(
        src, "MEMORY { ROM: start = $008100, size = $10000, file = %O; }\nSEGMENTS { CODE: load = ROM, type = ro; }\n",
        {"out.bin"});
    ASSERT_TRUE(r.ok) << r.log;
    const bytes image = make_image(lorom);
    const bytes& out = r.files.at("out.bin");
    ASSERT_GT(out.size(), 1000u);
    EXPECT_EQ(out, bytes(image.begin() + 0x100, image.begin() + 0x100 + static_cast<std::ptrdiff_t>(out.size())));
}

TEST(Symbols, F5AsksBeforeReplacingASourceOfTheSameName)
{
    const bytes own{'m', 'i', 'n', 'e', '\n'};
    session s{{{"GAME.SMC", make_image(lorom)}, {"GAME.s", own}}};
    load_and_open(s);
    s.tap(key_f5);
    ASSERT_EQ(s.text(10, 29, 51), "╔══Replace═Source?═══╗") << s.dump();
    s.tap(key_enter);   // NO: the user's file stays
    EXPECT_NE(s.dump().find("GAME.s kept"), std::string::npos) << s.dump();
    s.tap(key_space);
    EXPECT_EQ(s.read("GAME.s"), own);
    s.tap(key_f5);
    ASSERT_EQ(s.text(10, 29, 51), "╔══Replace═Source?═══╗") << s.dump();
    s.tap(key_up).tap(key_enter);   // YES
    EXPECT_NE(s.dump().find("Wrote GAME.s"), std::string::npos) << s.dump();
    s.tap(key_space);
    EXPECT_NE(text_of(s.read("GAME.s")).find(".p816"), std::string::npos);
}

}  // namespace
