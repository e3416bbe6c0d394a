// The information panel's header details below the header fields: the checksum as stored and as
// computed, the size byte against the file, the copier header and map mode, the coprocessor
// and the region.
#include <gtest/gtest.h>

#include <string>

#include "screen/kblib.h"
#include "session.h"
#include "tools/romgen.h"

namespace {

constexpr int panel_x = 40;

// Panel row `row`, from the labels' column to the inside of the right frame.
std::string row_at(const session& s, int row) { return trim(s.text(row, panel_x + 4, panel_x + 39)); }

// Main menu -> FILE MENU -> Enter on the first file; the menu stays open with the panel.
void load(session& s) { s.tap(key_enter).tap(key_enter); }

TEST(PanelDetails, AValidHeaderReadsOk)
{
    romgen::options o;
    o.hirom = false;
    o.copier = true;
    o.rom_bytes = 0x40000;
    o.rom_size = 0x08;   // 2^8 KiB = 256 KiB, as the file holds
    o.rom_type = 0x02;
    session s{{{"GAME.SMC", romgen::make_image(o)}}};
    load(s);
    const std::string sum = row_at(s, 15).substr(13, 4);
    EXPECT_EQ(row_at(s, 14), "CHECKSUM   : " + sum + "/" + row_at(s, 15).substr(18, 4) + " OK") << s.dump();
    EXPECT_EQ(row_at(s, 16), "SIZE BYTE  : 256K, FILE 256K");
    EXPECT_EQ(row_at(s, 17), "");
    EXPECT_EQ(row_at(s, 18), "COPIER/MAP : 512 bytes, 20");
    EXPECT_EQ(row_at(s, 19), "CHIP/REGION: none, USA");
    // The frame stays where it is: the panel's bottom line below the details.
    EXPECT_EQ(s.text(23, panel_x, panel_x + 2), "└─");
}

TEST(PanelDetails, ABrokenChecksumAndADisagreeingSizeAreShown)
{
    romgen::options o;
    o.hirom = true;
    o.rom_bytes = 0x30000;   // 192 KiB, while the size byte says 256
    o.rom_size = 0x08;
    bytes image = romgen::make_image(o);
    image[0x100] ^= 0xFF;   // the stored checksum no longer matches the bytes
    session s{{{"GAME.SFC", image}}};
    load(s);
    const std::string stored = row_at(s, 14).substr(13, 9);
    const std::string computed = row_at(s, 15).substr(13, 9);
    EXPECT_NE(stored, computed);
    EXPECT_EQ(row_at(s, 14), "CHECKSUM   : " + stored + " BAD");
    EXPECT_EQ(s.attr(panel_x + 27, 14), 0x4E);   // the verdict stands out
    // The computed complement is the computed sum's complement.
    EXPECT_EQ(std::stoul(computed.substr(0, 4), nullptr, 16) ^ 0xFFFF, std::stoul(computed.substr(5, 4), nullptr, 16));
    EXPECT_EQ(row_at(s, 16), "SIZE BYTE  : 256K, FILE 192K");
    EXPECT_EQ(row_at(s, 17), "             ! SIZES DISAGREE");
    EXPECT_EQ(row_at(s, 18), "COPIER/MAP : none, 21");
}

TEST(PanelDetails, EveryCoprocessorAndRegionIsNamed)
{
    struct chip_case {
        std::uint8_t type, subtype, region;
        const char* text;
    } cases[] = {
        {0x00, 0, 0x01, "none, USA"},          {0x02, 0, 0x02, "none, Europe"},
        {0x03, 0, 0x00, "DSP, Japan"},         {0x05, 0, 0x00, "DSP, Japan"},
        {0x15, 0, 0x00, "SuperFX, Japan"},     {0x1A, 0, 0x00, "SuperFX, Japan"},
        {0x25, 0, 0x00, "OBC1, Japan"},        {0x35, 0, 0x01, "SA-1, USA"},
        {0x43, 0, 0x00, "S-DD1, Japan"},       {0x55, 0, 0x00, "S-RTC, Japan"},
        {0xF5, 0x00, 0x00, "SPC7110, Japan"},  {0xF3, 0x10, 0x00, "Cx4, Japan"},
        {0xF6, 0x01, 0x00, "ST010/ST011, Japan"}, {0xF5, 0x02, 0x00, "ST018, Japan"},
        {0xE3, 0, 0x00, "SGB/BS-X, Japan"}, {0x03, 0, 0x12, "DSP, unknown"},
    };
    for (const chip_case& c : cases) {
        romgen::options o;
        o.rom_type = c.type;
        bytes image = romgen::make_image(o);
        const std::size_t header = romgen::header_offset(o);
        image[header - 1] = c.subtype;   // the chipset byte at $FFBF
        image[header + 0x19] = c.region;
        session s{{{"GAME.SMC", image}}};
        load(s);
        EXPECT_EQ(row_at(s, 19), std::string("CHIP/REGION: ") + c.text) << std::hex << int(c.type);
    }
}

TEST(PanelDetails, TooSmallForAHeaderShowsNoDetails)
{
    session s{{{"TINY.BIN", bytes(32767, 0x55)}}};
    load(s);
    for (int r = 14; r <= 19; ++r) EXPECT_EQ(row_at(s, r), "") << r;
}

}  // namespace
