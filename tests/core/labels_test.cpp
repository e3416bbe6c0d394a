// Labels: every symbol file format from small fixtures, bad and truncated lines, the mirrors
// that a label names, and the files written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/image.h"
#include "core/labels.h"
#include "core/listing.h"
#include "core/notes.h"

namespace {

void layout(std::int32_t mode)
{
    install_image(std::vector<std::uint8_t>(0x80000, 0xEA));
    headr = 0;
    sendmode = mode;
    labels_changed();
}

std::string name_at(std::uint32_t address)
{
    const label* l = label_at(address);
    return l ? l->name : "";
}

label_import read(const std::string& text, symbol_format f, int source = 0)
{
    return parse_labels(text, f, source, labels);
}

TEST(SymbolFiles, WlaDxTakesOnlyTheLabelsSection)
{
    layout(0);
    clear_labels();
    const label_import got = read("; wla symbolic information file\n"
                                  "[information]\nversion 2\n"
                                  "[labels]\n00:8000 reset\r\n01:8123 vblank ; a comment\n7e:0010 player_x\n"
                                  "\n[definitions]\n00000010 SOME_CONSTANT\n[breakpoints]\n00:8005\n",
                                  sym_format("[labels]\n"));
    EXPECT_EQ(got.labels, 3u);
    EXPECT_EQ(got.skipped, 0u);
    EXPECT_EQ(name_at(0x008000), "reset");
    EXPECT_EQ(name_at(0x018123), "vblank");
    EXPECT_EQ(name_at(0x7E0010), "player_x");
    EXPECT_EQ(name_at(0x000010), "player_x");   // the definition of a constant is no label
}

TEST(SymbolFiles, PlainSymFilesOfBassAsarAndNoCash)
{
    layout(0);
    clear_labels();
    const std::string text = ";no$sns symbolic information file\n00008000 reset\n018123 nmi\n00:9000 wla_style\n"
                             "zzzz0000 bad_hex\n00008000\n123 short\n";
    EXPECT_EQ(sym_format(text), symbol_format::plain);
    const label_import got = read(text, symbol_format::plain);
    EXPECT_EQ(got.labels, 3u);
    EXPECT_EQ(got.skipped, 3u);   // bad hex, no name, too few digits
    EXPECT_EQ(name_at(0x008000), "reset");
    EXPECT_EQ(name_at(0x018123), "nmi");
    EXPECT_EQ(name_at(0x009000), "wla_style");
}

TEST(SymbolFiles, MesenLabelsCountInTheirOwnSpaces)
{
    layout(0);
    clear_labels();
    const label_import got = read("SnesPrgRom:0000:reset\n"
                                  "PRG:8123:vblank:the comment\n"
                                  "SnesWorkRam:0010-0011:player_x\n"
                                  "WORK:1F000:stack_top\n"
                                  "SnesRegister:2100:my_inidisp\n"
                                  "SnesSaveRam:0000:save_slot\n"
                                  "SnesPrgRom:0004::only a comment\n"
                                  "SpcRam:0010:spc_var\n"
                                  "nonsense\n"
                                  "SnesPrgRom:xyz:bad\n",
                                  symbol_format::mlb);
    EXPECT_EQ(got.labels, 6u);
    EXPECT_EQ(got.skipped, 3u);   // another CPU's memory, a line without fields, bad hex
    EXPECT_EQ(name_at(0x008000), "reset");   // ROM offset 0 is 00:8000 in LoROM
    EXPECT_EQ(name_at(0x018123), "vblank");  // ROM offset 0x8123 is 01:8123
    EXPECT_EQ(name_at(0x7E0010), "player_x");
    EXPECT_EQ(name_at(0x7FF000), "stack_top");
    EXPECT_EQ(name_at(0x002100), "my_inidisp");
    EXPECT_EQ(name_at(0x700000), "save_slot");
}

TEST(SymbolFiles, BadAndTruncatedLinesNeverStopTheRest)
{
    layout(0);
    for (symbol_format f : {symbol_format::wla, symbol_format::plain, symbol_format::mlb, symbol_format::dbg}) {
        clear_labels();
        std::string junk;
        for (int c = 0; c < 256; ++c) junk += static_cast<char>(c);
        const std::string text = std::string(f == symbol_format::wla ? "[labels]\n" : "") + junk + "\n" +
                                 std::string(100000, 'x') + "\n00:80\n" + "SnesPrgRom:" + "\n" +
                                 "seg\tid=0,name=\"CO\nsym\tid=0,name=\"x\",type=lab\n";
        const label_import got = read(text + text.substr(0, text.size() / 3), f);
        EXPECT_EQ(got.labels, 0u);
        EXPECT_GT(got.skipped, 0u);
    }
}

TEST(SymbolFiles, NoMoreThanAMillionLabels)
{
    layout(0);
    clear_labels();
    std::string text;
    text.reserve(1'000'010 * 16);
    for (int k = 0; k < 1'000'010; ++k) {
        char line[32];
        std::snprintf(line, sizeof line, "%06X l%d\n", 0x008000 + (k & 0x7FFF), k);
        text += line;
    }
    const label_import got = read(text, symbol_format::plain);
    EXPECT_EQ(got.labels, max_labels);
    EXPECT_EQ(got.skipped, 10u);
    EXPECT_EQ(labels.size(), max_labels);
}

TEST(Labels, AConsoleAddressNamesEveryMirrorOfItsPlace)
{
    clear_labels();
    read("[labels]\n00:8123 lorom_code\n7e:0042 ram_var\n00:0050 low_ram\n00:2118 vram_port\n", symbol_format::wla);
    layout(0);
    for (std::uint32_t a : {0x008123u, 0x808123u}) EXPECT_EQ(name_at(a), "lorom_code") << std::hex << a;
    EXPECT_EQ(name_at(0x018123), "");
    // Work RAM: the first 8 KiB show in banks 00-3F and 80-BF too.
    for (std::uint32_t a : {0x7E0042u, 0x000042u, 0x3F0042u, 0x800042u, 0xBF0042u}) EXPECT_EQ(name_at(a), "ram_var") << std::hex << a;
    EXPECT_EQ(name_at(0x7F0042), "");
    EXPECT_EQ(name_at(0x400042), "");   // bank 40 shows no RAM
    EXPECT_EQ(name_at(0x7E0050), "low_ram");
    for (std::uint32_t a : {0x002118u, 0x802118u, 0x3F2118u}) EXPECT_EQ(name_at(a), "vram_port");

    // A ROM offset names its place in every mirror that the layout gives.
    clear_labels();
    read("SnesPrgRom:12345:here\n", symbol_format::mlb);
    layout(0);   // LoROM: 0x12345 is 02:A345
    for (std::uint32_t a : {0x02A345u, 0x82A345u}) EXPECT_EQ(name_at(a), "here") << std::hex << a;
    layout(1);   // HiROM: C1:2345, 41:2345, and 01:A345 does not hold it
    for (std::uint32_t a : {0xC12345u, 0x412345u}) EXPECT_EQ(name_at(a), "here") << std::hex << a;
    EXPECT_EQ(name_at(0x01A345), "");
    clear_labels();
    read("SnesPrgRom:1A345:upper\n", symbol_format::mlb);
    layout(1);   // the upper half of a system bank shows the upper half of that 64 KiB
    for (std::uint32_t a : {0x01A345u, 0x81A345u, 0xC1A345u}) EXPECT_EQ(name_at(a), "upper") << std::hex << a;
}

// A row's own label is that of its place in the ROM. In HiROM the listing shows ROM below
// $8000 of a bank at an address of a system bank, where the console has RAM and registers:
// their labels must not name the row.
TEST(Labels, ARowIsNamedByItsPlaceInTheRom)
{
    clear_labels();
    read("[labels]\n7e:1234 ram_var\n00:2118 vram_port\n", symbol_format::wla);
    layout(1);
    ASSERT_TRUE(name_rom_offset(0x1234, "my_code"));
    EXPECT_EQ(instruction_note(decode(0x1234, 1, 1)).rfind("my_code:", 0), 0u) << instruction_note(decode(0x1234, 1, 1));
    EXPECT_EQ(instruction_note(decode(0x2118, 1, 1)), "");   // no label at that ROM place
    // With a copier header the ROM place lies 512 bytes further into the file.
    headr = 512;
    labels_changed();
    EXPECT_EQ(instruction_note(decode(512 + 0x1234, 1, 1)).rfind("my_code:", 0), 0u);
    EXPECT_EQ(label_at_offset(0x100), nullptr);   // the copier header has no place in the ROM
    EXPECT_EQ(label_at_offset(0x80000), nullptr);
}

TEST(Labels, UserNamesAreUniqueWinAndCanBeTakenAway)
{
    layout(0);
    clear_labels();
    read("[labels]\n00:8000 from_file\n00:9000 other\n", symbol_format::wla);
    EXPECT_TRUE(name_rom_offset(0x0000, "mine"));
    EXPECT_EQ(name_at(0x008000), "mine");
    EXPECT_FALSE(name_rom_offset(0x0010, "other"));   // another place has it
    EXPECT_TRUE(name_rom_offset(0x0000, "mine"));      // the same place may keep it
    EXPECT_TRUE(name_rom_offset(0x0000, ""));
    EXPECT_EQ(name_at(0x008000), "");
    EXPECT_EQ(name_at(0x009000), "other");
    for (const char* ok : {"a", "_x", "Loop.2", "@local", "v1"}) EXPECT_TRUE(valid_label_name(ok)) << ok;
    for (const char* bad : {"", "1st", "has space", "semi;colon", "x:y"}) EXPECT_FALSE(valid_label_name(bad)) << bad;
}

TEST(Labels, WrittenFilesReadBackTheSame)
{
    for (symbol_format f : {symbol_format::wla, symbol_format::plain, symbol_format::mlb}) {
        for (std::int32_t mode : {0, 1}) {
            layout(mode);
            clear_labels();
            read("SnesPrgRom:12345:rom_label\nSnesWorkRam:1F00:ram_label\nSnesRegister:4200:reg_label\n",
                 symbol_format::mlb);
            name_rom_offset(0x7FC0, "header");
            const std::string text = write_labels(f, 0);
            clear_labels();
            const label_import got = read(text, f == symbol_format::mlb ? f : sym_format(text));
            EXPECT_EQ(got.skipped, 0u) << text;
            EXPECT_EQ(got.labels, 4u) << text;
            EXPECT_EQ(label_at_rom(0x12345) ? label_at_rom(0x12345)->name : "", "rom_label") << text;
            EXPECT_EQ(label_at_rom(0x7FC0) ? label_at_rom(0x7FC0)->name : "", "header") << text;
            EXPECT_EQ(name_at(0x7E1F00), "ram_label") << text;
            EXPECT_EQ(name_at(0x004200), "reg_label") << text;
        }
    }
}

}  // namespace
