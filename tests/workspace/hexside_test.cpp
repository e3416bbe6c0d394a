// The hex side as a user meets it: searching the data, undoing and redoing commits, the marks
// of changed bytes, writing the image at once, the checksum fix, patches, and the question
// before edits that only live in memory are quit.
#include <gtest/gtest.h>

#include <string>

#include "core/image.h"
#include "fixture.h"

using namespace ws;

namespace {

bool search_open(const session& s) { return s.text(10, 29, 51) == "╔═════Search═Data════╗"; }
std::string search_says(const session& s) { return s.text(13, 31, 49); }

// The 12 hex cells of the data pane's first row (window 1 row 2 is screen row 14).
std::string data_row(const session& s) { return s.text(14, 25, 42); }

TEST(SearchData, FindsWithWildcardsTellsWhatIsWrongAndRepeats)
{
    // The sample code holds A9 01 8D 00 21 (LDA #$01, STA $2100) at the reset vector, 0x100.
    session s{{{"GAME.SMC", make_image(lorom)}}};
    load_and_open(s);
    s.chord(key_ctrl, key_s);
    ASSERT_TRUE(search_open(s)) << s.dump();
    s.type("A9 ?? 8");
    s.type("\r");
    EXPECT_EQ(search_says(s), "Odd digit count   ");
    EXPECT_TRUE(search_open(s));   // the text stays for correcting
    s.type("D 00 21\r");
    EXPECT_FALSE(search_open(s));
    EXPECT_EQ(data_offset(s), 0x101);
    EXPECT_EQ(data_row(s).substr(0, 14), "A9 01 8D 00 21");
    EXPECT_EQ(top_offset(s), "256");   // the listing stays where it was

    // Again from the byte after the pane's start: once round the image and back to it.
    s.tap(key_f3);
    EXPECT_EQ(data_offset(s), 0x101);
    // The prompt offers the last pattern; what is not there is said until a key.
    s.chord(key_ctrl, key_s);
    EXPECT_EQ(s.text(12, 31, 45), "A9 ?? 8D 00 21");
    s.type(std::string(14, '\b') + "\"NOT THERE\"\r");
    EXPECT_EQ(search_says(s), "Not found         ");
    s.type(" ");
    EXPECT_FALSE(search_open(s));
    EXPECT_EQ(data_offset(s), 0x101);
    // Text in quotes: the cartridge's name in its header.
    s.chord(key_ctrl, key_s).type(std::string(11, '\b') + "\"KEVO TEST\"\r");
    EXPECT_EQ(data_offset(s), 0x7FC0);
}

TEST(UndoRedo, EveryKindOfCommitGoesBackToTheFileAndComesAgain)
{
    const bytes image = make_image(lorom);
    session s{{{"GAME.SMC", image}}};
    load_and_open(s);
    // A code edit (YES), a data commit (Ctrl+S) and the checksum fix.
    s.chord(key_ctrl, key_e);
    type_digits(s, "42");
    s.tap(key_esc).tap(key_up).tap(key_enter);
    EXPECT_EQ(fbuffer[0x100], 0x42);
    s.chord(key_alt, key_d);
    type_digits(s, "7F");
    s.chord(key_ctrl, key_s).tap(key_esc);
    EXPECT_EQ(fbuffer[0], 0x7F);
    s.tap(key_c);
    EXPECT_NE(bytes(fbuffer.begin() + 0x7FDC, fbuffer.begin() + 0x7FE0),
              bytes(image.begin() + 0x7FDC, image.begin() + 0x7FE0));
    EXPECT_EQ(s.text(2, 22, 25), "N/A");   // 42 is the top row's opcode now

    s.chord(key_ctrl, key_z);
    EXPECT_EQ(bytes(fbuffer.begin() + 0x7FDC, fbuffer.begin() + 0x7FE0),
              bytes(image.begin() + 0x7FDC, image.begin() + 0x7FE0));
    s.chord(key_ctrl, key_z).chord(key_ctrl, key_z);
    EXPECT_EQ(bytes(fbuffer.begin(), fbuffer.end()), image);
    EXPECT_EQ(top_mnemonic(s), "SEI");   // the listing follows the bytes
    EXPECT_EQ(s.attr(2, 14), 0x1F);      // no byte marked
    s.chord(key_ctrl, key_z);            // nothing more to undo
    EXPECT_EQ(bytes(fbuffer.begin(), fbuffer.end()), image);

    s.chord(key_ctrl, key_y);
    EXPECT_EQ(fbuffer[0x100], 0x42);
    EXPECT_EQ(top_mnemonic(s), "N/A");
    s.chord(key_ctrl, key_z);
    // Back at the file: leaving does not offer a save.
    s.tap(key_esc);
    EXPECT_EQ(s.text(9, 30, 50), " ┌───MAIN MENU────┐ ") << s.dump();
}

TEST(ChangedBytes, AreMarkedAfterAnEditGoneAfterAnUndoAndAfterASave)
{
    session s{{{"GAME.SMC", make_image(lorom)}}};
    load_and_open(s);
    s.chord(key_ctrl, key_e);
    type_digits(s, "EA");   // SEI becomes NOP
    s.tap(key_esc).tap(key_up).tap(key_enter);
    // The code pane's first byte, the data pane's copy of it (the pane starts at the top row
    // after Insert) and the listing row that holds it.
    EXPECT_EQ(s.attr(2, 14), 0x1E);
    EXPECT_EQ(s.attr(3, 14), 0x1E);
    EXPECT_EQ(s.attr(5, 14), 0x1F);
    EXPECT_EQ(s.ch(41, 2), '*');
    EXPECT_EQ(s.ch(41, 3), ' ');
    s.tap(key_ins);
    EXPECT_EQ(s.attr(25, 14), 0x1E);
    EXPECT_EQ(s.attr(46, 14), 0x1E);   // the character column too
    EXPECT_EQ(s.attr(47, 14), 0x1F);

    s.chord(key_ctrl, key_z);
    EXPECT_EQ(s.attr(2, 14), 0x1F);
    EXPECT_EQ(s.ch(41, 2), ' ');
    s.chord(key_ctrl, key_y);
    EXPECT_EQ(s.attr(2, 14), 0x1E);

    // Ctrl+W writes it at once; the workspace stays, and no byte differs from the file now.
    s.chord(key_ctrl, key_w);
    ASSERT_EQ(s.text(10, 29, 51), "╔═════Save═File?═════╗") << s.dump();
    s.tap(key_up).tap(key_enter);
    s.type("\r");   // the loaded file's name, offered
    s.tap(key_space);   // the note that it was saved
    EXPECT_EQ(s.read("GAME.SMC")[0x100], 0xEA);
    EXPECT_EQ(act_window(s), "CODE");
    EXPECT_EQ(s.attr(2, 14), 0x1F);
    EXPECT_EQ(s.ch(41, 2), ' ');
    s.tap(key_esc);
    EXPECT_NE(s.text(10, 29, 51), "╔═════Save═File?═════╗") << s.dump();
}

TEST(Patches, PWritesBothBesideTheImageAndAsksBeforeReplacingOne)
{
    session s{{{"GAME.SMC", make_image(lorom)}, {"GAME.ips", bytes{'o', 'l', 'd'}}}};
    load_and_open(s);
    s.chord(key_ctrl, key_e);
    type_digits(s, "EA");
    s.tap(key_esc).tap(key_up).tap(key_enter);
    s.tap(key_p);
    ASSERT_EQ(s.text(10, 29, 51), "╔═══Replace═Patch?═══╗") << s.dump();
    s.tap(key_enter);   // NO: the old IPS stays
    EXPECT_NE(s.dump().find("GAME.ips kept"), std::string::npos) << s.dump();
    EXPECT_NE(s.dump().find("Wrote GAME.bps"), std::string::npos);
    s.tap(key_space);
    EXPECT_EQ(s.read("GAME.ips"), (bytes{'o', 'l', 'd'}));
    const bytes bps = s.read("GAME.bps");
    EXPECT_EQ(std::string(bps.begin(), bps.begin() + 4), "BPS1");
    // Again, YES: an IPS of one record.
    s.tap(key_p);
    ASSERT_EQ(s.text(10, 29, 51), "╔═══Replace═Patch?═══╗") << s.dump();
    s.tap(key_up).tap(key_enter);
    ASSERT_EQ(s.text(10, 29, 51), "╔═══Replace═Patch?═══╗") << s.dump();   // and the BPS
    s.tap(key_up).tap(key_enter);
    s.tap(key_space);
    EXPECT_EQ(s.read("GAME.ips"), (bytes{'P', 'A', 'T', 'C', 'H', 0x00, 0x01, 0x00, 0x00, 0x01, 0xEA, 'E', 'O', 'F'}));
}

TEST(Quitting, EditsOnlyInMemoryAreNotDroppedWithoutAQuestion)
{
    session s{{{"GAME.SMC", make_image(lorom)}}};
    load_and_open(s);
    s.tap(key_c);   // the checksum fixed, in memory only
    ASSERT_GT(bytes_changed(), 0u);
    s.tap(key_esc);
    ASSERT_EQ(s.text(10, 29, 51), "╔═════Save═File?═════╗");
    s.tap(key_enter);   // NO
    // Esc in the main menu, then QUIT: both ask; NO goes back to the menu.
    s.tap(key_esc);
    ASSERT_EQ(s.text(10, 29, 51), "╔Quit═without═saving?╗") << s.dump();
    s.tap(key_enter);
    EXPECT_FALSE(s.vb.exited());
    EXPECT_EQ(s.text(9, 30, 50), " ┌───MAIN MENU────┐ ");
    s.tap(key_down).tap(key_down).tap(key_enter);   // QUIT (the bar was on DISASSEMBLE)
    ASSERT_EQ(s.text(10, 29, 51), "╔Quit═without═saving?╗") << s.dump();
    s.tap(key_up).tap(key_enter);
    s.expect_exit(0);
}

}  // namespace
