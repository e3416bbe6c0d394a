// File offsets to console addresses and back, for both layouts and every mirror, and where the
// vector targets land, also for vectors that point outside the image.
#include "engine.h"

namespace {

class Mapping : public Engine {};

struct forward_case {
    std::int32_t mode, header;
    std::uint8_t mirror;
    std::int64_t offset;
    std::uint32_t address;
};

TEST_F(Mapping, ForwardAddressesOfBothLayouts)
{
    const forward_case cases[] = {
        // LoROM: 32 KiB per bank in $8000-$FFFF.
        {0, 512, 0, 512, 0x008000},
        {0, 512, 0, 512 + 0x7FFF, 0x00FFFF},
        {0, 512, 0, 512 + 0x8000, 0x018000},
        {0, 512, 0, 512 + 0x12345, 0x02A345},
        {0, 512, 1, 512 + 0x12345, 0x82A345},
        {0, 512, 2, 512 + 0x12345, 0x02A345},   // the C0 mirror is HiROM's only
        {0, 0, 0, 0x3FFFFF, 0x7FFFFF},          // the last byte of a 4 MiB LoROM
        {0, 0, 1, 0x3FFFFF, 0xFFFFFF},
        // An offset inside the copier header lies before the ROM: the bank below 00.
        {0, 512, 0, 511, 0xFFFFFF},
        // HiROM: 64 KiB per bank.
        {1, 0, 0, 0x12345, 0x012345},
        {1, 0, 1, 0x12345, 0x812345},
        {1, 0, 2, 0x12345, 0xC12345},
        {1, 512, 0, 512, 0x000000},
        {1, 512, 2, 512 + 0x3FFFFF, 0xFFFFFF},
        {1, 0, 2, 0x400000, 0x000000},   // only the low 24 bits are shown
    };
    for (const forward_case& c : cases) {
        image(16, c.header, c.mode);
        hibank = c.mirror;
        EXPECT_EQ(console_address(c.offset), c.address)
            << "mode " << c.mode << " headr " << c.header << " hibank " << int(c.mirror) << " offset 0x"
            << std::hex << c.offset;
    }
}

struct reverse_case {
    std::int32_t mode, header;
    std::uint8_t mirror_before;
    std::uint32_t address;
    std::int64_t offset;
    std::uint8_t mirror_after;
};

TEST_F(Mapping, ReverseOffsetsAndTheMirrorTheyChoose)
{
    const reverse_case cases[] = {
        {0, 512, 0, 0x82A345, 512 + 0x12345, 1},
        {0, 512, 1, 0x02A345, 512 + 0x12345, 0},
        {0, 512, 2, 0x008000, 512, 0},
        {0, 0, 0, 0x7FFFFF, 0x3FFFFF, 0},
        {0, 0, 0, 0xFFFFFF, 0x3FFFFF, 1},
        {0, 0, 0, 0x01FFFFFF, 0x3FFFFF, 1},   // bits above 23 play no part
        {1, 0, 1, 0xC12345, 0x12345, 2},
        {1, 0, 0, 0x800000, 0, 1},
        {1, 0, 2, 0x400000, 0x400000, 0},
        {1, 0, 2, 0x7FFFFF, 0x7FFFFF, 0},
        {1, 0, 0, 0xBFFFFF, 0x3FFFFF, 1},
        {1, 0, 0, 0xFFFFFF, 0x3FFFFF, 2},
        {1, 512, 0, 0x012345, 512 + 0x12345, 0},
        // Above 24 bits with bits 22 and 23 clear: taken as it is, the mirror kept.
        {1, 0, 1, 0x01000000, 0x01000000, 1},
        {1, 0, 0, 0x01634567, 0x234567, 2},   // bit 22 set: the C0 case
        {1, 0, 0, 0x01234567, 0x01234567, 0},
        {1, 0, 2, 0xFF000000, 0xFF000000, 2},
    };
    for (const reverse_case& c : cases) {
        image(16, c.header, c.mode);
        hibank = c.mirror_before;
        EXPECT_EQ(reverse_map(c.address), c.offset) << "mode " << c.mode << " address 0x" << std::hex << c.address;
        EXPECT_EQ(hibank, c.mirror_after) << "mode " << c.mode << " address 0x" << std::hex << c.address;
    }
}

TEST_F(Mapping, ReverseThenForwardShowsTheTypedAddress)
{
    // The go-to-PC command types an address; the listing must then show that same address.
    const std::uint32_t lorom[] = {0x008000, 0x02A345, 0x82A345, 0x3FFFFF, 0xBF8000};
    for (std::uint32_t a : lorom) {
        image(16, 512, 0);
        const std::int64_t f = reverse_map(a);
        EXPECT_EQ(console_address(f), a) << std::hex << a;
    }
    const std::uint32_t hirom[] = {0x000000, 0x012345, 0x812345, 0xC12345, 0xFFFFFF, 0x3FFFFF};
    for (std::uint32_t a : hirom) {
        image(16, 0, 1);
        const std::int64_t f = reverse_map(a);
        EXPECT_EQ(console_address(f), a) << std::hex << a;
    }
}

struct vector_case {
    std::int32_t mode, header, len;
    std::uint16_t v;
    std::int32_t target;
};

TEST_F(Mapping, VectorTargetsInsideTheImageStayAndOthersAreHeldInIt)
{
    const vector_case cases[] = {
        {0, 512, 0x100200, 0x8000, 512},
        {0, 0, 0x100000, 0x8123, 0x123},
        {1, 512, 0x100200, 0x8000, 512 + 0x8000},
        {1, 0, 0x100000, 0x0000, 0},
        // A LoROM vector below $8000 points before the ROM: held at the ROM's first byte.
        {0, 512, 0x100200, 0x1234, 512},
        {0, 0, 0x100000, 0x0000, 0},
        // Inside the image, however near its end: the target itself.
        {0, 0, 0x8000, 0xFFFF, 0x7FFF},
        {0, 0, 0x8000, 0xFFFB, 0x8000 - 5},
        // Past the end of the image: held 24 bytes before the end.
        {1, 512, 0x8200, 0xFFFF, 0x8200 - 24},
        // Images too small for the range: the start of the ROM, unless the target lies in it.
        {0, 512, 530, 0x8000, 512},
        {1, 512, 512, 0x0010, 512},
        {1, 0, 10, 0x0005, 5},
        {1, 0, 10, 0x000A, 0},
        {0, 0, 0, 0xFFFF, 0},
    };
    for (const vector_case& c : cases) {
        image(c.len, c.header, c.mode);
        hibank = 1;
        EXPECT_EQ(vector_target(c.v), c.target) << "mode " << c.mode << " len " << c.len << " v 0x" << std::hex << c.v;
        EXPECT_EQ(hibank, 1) << "a vector never changes the mirror";
    }
}

}  // namespace
