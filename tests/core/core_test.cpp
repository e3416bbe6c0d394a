// The core on its own: the decoder's targets and lengths, and the image's single write entry
// point with the bytes as loaded behind it. No screen is involved.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/image.h"
#include "core/listing.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// An image of `len` zero bytes with `code` at `at`, read as LoROM or HiROM without copier header.
void image(std::int32_t len, std::int32_t mode, std::int32_t at, const bytes& code)
{
    bytes b(static_cast<std::size_t>(len), 0);
    std::copy(code.begin(), code.end(), b.begin() + at);
    install_image(std::move(b));
    headr = 0;
    sendmode = mode;
    hibank = 0;
}

TEST(Decode, TargetsAreTheConsoleAddressesTheCpuGoesTo)
{
    struct target_case {
        const char* what;
        std::int32_t mode, at;
        bytes code;
        std::uint32_t target;
    } cases[] = {
        // LoROM ROM offset 0x8010 is 01:8010.
        {"BNE forward", 0, 0x8010, {0xD0, 0x05}, 0x018017},
        {"BRA backward", 0, 0x8010, {0x80, 0xFC}, 0x01800E},
        // A short branch wraps inside the bank, where the listing's four digits do not.
        {"BEQ off the bank's start", 0, 0x8000, {0xF0, 0x80}, 0x017F82},
        // BRL counts a 16-bit displacement from the byte after its three bytes.
        {"BRL forward", 0, 0x8010, {0x82, 0x00, 0x10}, 0x019013},
        {"BRL wraps in the bank", 0, 0x8010, {0x82, 0x00, 0x80}, 0x010013},
        // An absolute jump stays in the program counter's bank; a long one names its own.
        {"JMP absolute", 0, 0x8010, {0x4C, 0x34, 0x92}, 0x019234},
        {"JSR absolute, HiROM", 1, 0x12345, {0x20, 0x00, 0x80}, 0x018000},
        {"JML long", 0, 0x10, {0x5C, 0x56, 0x34, 0x12}, 0x123456},
        {"JSL long", 1, 0x10, {0x22, 0x00, 0x80, 0xC0}, 0xC08000},
    };
    for (const target_case& c : cases) {
        image(0x20000, c.mode, c.at, c.code);
        const decoded d = decode(c.at, 0, 0);
        EXPECT_TRUE(d.complete) << c.what;
        EXPECT_TRUE(d.has_target) << c.what;
        EXPECT_EQ(d.target, c.target) << c.what << ": got " << std::hex << d.target;
    }
    // Indirect jumps and everything else have no known destination.
    for (const bytes& code : {bytes{0x6C, 0x00, 0x80}, bytes{0xDC, 0x00, 0x80}, bytes{0x7C, 0x00, 0x80},
                              bytes{0xFC, 0x00, 0x80}, bytes{0xAD, 0x00, 0x80}, bytes{0x62, 0x00, 0x10}}) {
        image(0x10000, 0, 0, code);
        EXPECT_FALSE(decode(0, 0, 0).has_target) << int(code[0]);
    }
}

TEST(Decode, WidthsLengthAndTheImageEnd)
{
    image(0x100, 1, 0xFA, {0xA9, 0x34, 0x12, 0xEA, 0x5C, 0x00});
    EXPECT_EQ(decode(0xFA, 0, 0).length, 2);
    const decoded wide = decode(0xFA, 1, 0);
    EXPECT_EQ(wide.length, 3);
    EXPECT_TRUE(wide.wide);
    EXPECT_EQ(wide.value, 0x1234u);
    EXPECT_STREQ(wide.operand, "#$1234");
    // JML with only two of its four bytes inside the image: known length, nothing shown.
    const decoded cut = decode(0xFE, 0, 0);
    EXPECT_EQ(cut.length, 4);
    EXPECT_FALSE(cut.complete);
    EXPECT_STREQ(cut.operand, "");
    // Past the end: no opcode at all, one byte on.
    const decoded past = decode(0x100, 0, 0);
    EXPECT_FALSE(past.complete);
    EXPECT_EQ(past.length, 1);
    EXPECT_STREQ(past.mnemonic, "");
    EXPECT_FALSE(decode(-1, 0, 0).complete);
}

TEST(Image, StoreBytesIsTheOnlyWriteAndTheBytesAsLoadedStay)
{
    bytes b(10000);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7);
    const bytes original = b;
    install_image(std::move(b));

    // A write across a page boundary, and one that runs past the end of the image.
    const bytes patch(8, 0xAA);
    EXPECT_EQ(store_bytes(4092, patch.data(), patch.size()), 8u);
    EXPECT_EQ(store_bytes(9996, patch.data(), patch.size()), 4u);
    EXPECT_EQ(store_bytes(-4, patch.data(), patch.size()), 4u);
    EXPECT_EQ(flen, 10000);
    for (std::int64_t n = 0; n < 10000; ++n) {
        const bool written = (n >= 4092 && n < 4100) || n >= 9996 || n < 4;
        EXPECT_EQ(rom_byte(n), written ? 0xAA : original[n]) << n;
        EXPECT_EQ(loaded_byte(n), original[n]) << n;
        EXPECT_EQ(changed_since_load(n), written && original[n] != 0xAA) << n;
    }
    // Writing the loaded value back makes the byte unchanged again.
    const std::uint8_t back = original[4095];
    store_bytes(4095, &back, 1);
    EXPECT_FALSE(changed_since_load(4095));

    // A new image forgets the old one's history.
    install_image(bytes(100, 1));
    EXPECT_EQ(loaded_byte(5), 1);
    EXPECT_EQ(loaded_byte(4095), 0);   // outside the new image
}

}  // namespace
