// The hex side's pure parts: search patterns and the search, the undo journal, the checksum
// fix against a sum computed here, and the IPS and BPS writers against appliers written here.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "core/image.h"
#include "core/layout.h"
#include "core/patch.h"
#include "core/search.h"
#include "tools/romgen.h"

namespace {

using bytes = std::vector<std::uint8_t>;

void image(bytes b, std::int32_t header = 0)
{
    install_image(std::move(b));
    headr = header;
    sendmode = 0;
    base = header + 0x7FC0;
}

// ==== Search ====

TEST(Search, PatternsAreHexWithWildcardsOrQuotedText)
{
    search_pattern p;
    std::string error;
    ASSERT_TRUE(parse_pattern("A9 ?? 8D 00 21", p, error));
    EXPECT_EQ(p.bytes, (bytes{0xA9, 0, 0x8D, 0x00, 0x21}));
    EXPECT_EQ(p.any, (std::vector<bool>{false, true, false, false, false}));
    ASSERT_TRUE(parse_pattern("a9??8d", p, error));   // spaces optional, either case
    EXPECT_EQ(p.bytes.size(), 3u);
    ASSERT_TRUE(parse_pattern("\"Hi ?\"", p, error));
    EXPECT_EQ(p.bytes, (bytes{'H', 'i', ' ', '?'}));
    EXPECT_EQ(p.any, std::vector<bool>(4, false));

    struct bad_case {
        const char* text;
        const char* says;
    } bad[] = {
        {"A9 8", "Odd digit count"}, {"A 98", "Two digits a byte"}, {"A9 G1", "Bad character G"},
        {"A9 ?1", "Use ?? for a byte"}, {"\"open", "Text ends with \""}, {"   ", "Nothing to find"},
        {"\"\"", "Text ends with \""},
    };
    for (const bad_case& c : bad) {
        EXPECT_FALSE(parse_pattern(c.text, p, error)) << c.text;
        EXPECT_EQ(error, c.says) << c.text;
        EXPECT_LE(error.size(), 18u);
    }
}

TEST(Search, FindsForwardWrapsOnceAndKnowsTheImagesEnd)
{
    bytes b(0x10000, 0xEA);
    const bytes code = {0xA9, 0x12, 0x8D, 0x00, 0x21};
    std::copy(code.begin(), code.end(), b.begin() + 0x300);
    std::copy(code.begin(), code.end(), b.begin() + 0x9000);
    b[0x9001] = 0x34;
    std::copy(code.begin(), code.end(), b.begin() + 0x10);   // inside the copier header
    const std::string text = "KEVO";
    std::copy(text.begin(), text.end(), b.end() - 4);   // the last bytes of the image
    image(b, 512);

    search_pattern p;
    std::string error;
    ASSERT_TRUE(parse_pattern("A9 ?? 8D 00 21", p, error));
    EXPECT_EQ(find_pattern(p, 0x201), 0x300);
    EXPECT_EQ(find_pattern(p, 0x301), 0x9000);    // the wildcard takes 34 too
    EXPECT_EQ(find_pattern(p, 0x9001), 0x300);    // round once from the start of the ROM
    ASSERT_TRUE(parse_pattern("A9 12 8D", p, error));
    EXPECT_EQ(find_pattern(p, 0x301), 0x300);     // the other copy differs: back round
    ASSERT_TRUE(parse_pattern("\"KEVO\"", p, error));
    EXPECT_EQ(find_pattern(p, 0x201), 0x10000 - 4);
    ASSERT_TRUE(parse_pattern("\"KEVOS\"", p, error));
    EXPECT_EQ(find_pattern(p, 0x201), -1);        // would run past the end
    ASSERT_TRUE(parse_pattern("\"kevo\"", p, error));
    EXPECT_EQ(find_pattern(p, 0x201), -1);        // text is case-sensitive
    ASSERT_TRUE(parse_pattern("?? ??", p, error));
    EXPECT_EQ(find_pattern(p, 0x400), 0x400);
}

// ==== Undo ====

TEST(Journal, StepsGoBackAndForthAndTheMarksFollow)
{
    image(bytes(0x10000, 0));
    const bytes a = {1, 2, 3}, b = {9, 9};
    store_bytes(100, a.data(), a.size());
    store_bytes(101, b.data(), b.size());
    EXPECT_EQ(bytes_changed(), 3u);
    EXPECT_TRUE(undo_step());
    EXPECT_EQ(rom_byte(101), 2);
    EXPECT_EQ(rom_byte(102), 3);
    EXPECT_TRUE(undo_step());
    EXPECT_EQ(bytes_changed(), 0u);   // back to the file
    EXPECT_FALSE(undo_step());
    EXPECT_TRUE(redo_step());
    EXPECT_TRUE(redo_step());
    EXPECT_FALSE(redo_step());
    EXPECT_EQ(rom_byte(101), 9);
    // A new step forgets what redo could bring back; a commit that changes nothing is no step.
    EXPECT_TRUE(undo_step());
    store_bytes(200, a.data(), 1);
    EXPECT_FALSE(redo_step());
    const std::size_t steps = undo_count();
    store_bytes(200, a.data(), 1);
    EXPECT_EQ(undo_count(), steps);
    // Saving makes the image the file: no marks, while undo still knows the steps.
    image_saved();
    EXPECT_EQ(bytes_changed(), 0u);
    EXPECT_FALSE(changed_since_save(200));
    EXPECT_TRUE(changed_since_load(200));
    EXPECT_TRUE(undo_step());
    EXPECT_TRUE(changed_since_save(200));
    // At least 1000 steps.
    for (int k = 0; k < 1200; ++k) {
        const std::uint8_t v = static_cast<std::uint8_t>(k + 1);
        store_bytes(k, &v, 1);
    }
    int undone = 0;
    while (undo_step()) ++undone;
    EXPECT_GE(undone, 1000);
}

// ==== Checksum ====

// The sum as emulators check it, computed by the image generator on its own: the ROM without
// its copier header, a size that is not a power of two mirrored up to the next one.
template <typename Bytes>
std::uint16_t independent_sum(const Bytes& image, std::size_t header)
{
    return romgen::checksum(image.data() + header, image.size() - header);
}

TEST(Checksum, TheFixedPairMakesTheSumTheEmulatorsCompute)
{
    for (std::size_t size : {0x20000u, 0x30000u, 0x28000u, 0x38000u, 0x70000u}) {
        for (std::size_t header : {0u, 512u}) {
            std::mt19937 rng(static_cast<unsigned>(size + header));
            bytes b(size + header);
            for (auto& x : b) x = static_cast<std::uint8_t>(rng());
            image(b, static_cast<std::int32_t>(header));
            std::uint16_t sum = 0;
            ASSERT_TRUE(checksum_for_valid_pair(sum));
            const std::uint16_t complement = static_cast<std::uint16_t>(sum ^ 0xFFFF);
            const std::uint8_t pair[4] = {static_cast<std::uint8_t>(complement), static_cast<std::uint8_t>(complement >> 8),
                                          static_cast<std::uint8_t>(sum), static_cast<std::uint8_t>(sum >> 8)};
            store_bytes(base + 0x1C, pair, 4);
            // What the image now sums to is what its header says, by our sum and by the
            // second opinion's.
            EXPECT_EQ(independent_sum(fbuffer, header), sum) << size << " " << header;
            EXPECT_EQ(rom_checksum(static_cast<std::int64_t>(header)), sum) << size << " " << header;
            EXPECT_EQ(header_word(0x1E), sum);
            EXPECT_EQ(static_cast<std::uint16_t>(header_word(0x1C) + header_word(0x1E)), 0xFFFF);
        }
    }
    image(bytes(0x7FC0 + 0x10, 0));   // the header runs past the image's end
    std::uint16_t sum = 0;
    EXPECT_FALSE(checksum_for_valid_pair(sum));
}

TEST(Checksum, TheImagesSumFollowsEveryChangeOfItsBytes)
{
    // The sum is kept between passes, so every way the bytes change must be seen: an edit, its
    // undo and redo, a write that changes nothing, a new image of the same size, the other reading.
    std::mt19937 rng(7);
    bytes b(0x20000);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    image(b);
    EXPECT_EQ(image_checksum(), independent_sum(fbuffer, 0));
    const std::uint8_t edit[3] = {0x12, 0x34, 0x56};
    store_bytes(0x100, edit, 3);
    EXPECT_EQ(image_checksum(), independent_sum(fbuffer, 0));
    store_bytes(0x100, edit, 3);
    EXPECT_EQ(image_checksum(), independent_sum(fbuffer, 0));
    ASSERT_TRUE(undo_step());
    EXPECT_EQ(image_checksum(), independent_sum(b, 0));
    ASSERT_TRUE(redo_step());
    EXPECT_EQ(image_checksum(), independent_sum(fbuffer, 0));
    headr = 512;
    EXPECT_EQ(image_checksum(), independent_sum(fbuffer, 512));
    b[0x1000] ^= 0xFF;
    image(b);
    EXPECT_EQ(image_checksum(), independent_sum(b, 0));
}

// ==== Patches ====

bytes apply_ips(bytes source, const bytes& patch)
{
    EXPECT_EQ(std::string(patch.begin(), patch.begin() + 5), "PATCH");
    std::size_t at = 5;
    for (;;) {
        if (std::string(patch.begin() + static_cast<std::ptrdiff_t>(at), patch.begin() + static_cast<std::ptrdiff_t>(at) + 3) == "EOF") break;
        const std::size_t offset = patch[at] << 16 | patch[at + 1] << 8 | patch[at + 2];
        const std::size_t size = patch[at + 3] << 8 | patch[at + 4];
        at += 5;
        if (size == 0) {
            const std::size_t run = patch[at] << 8 | patch[at + 1];
            EXPECT_GT(run, 0u);
            for (std::size_t k = 0; k < run; ++k) source.at(offset + k) = patch[at + 2];
            at += 3;
        } else {
            for (std::size_t k = 0; k < size; ++k) source.at(offset + k) = patch[at + k];
            at += size;
        }
    }
    EXPECT_EQ(at + 3, patch.size());
    return source;
}

std::uint64_t read_number(const bytes& p, std::size_t& at)
{
    std::uint64_t data = 0, shift = 1;
    for (;;) {
        const std::uint8_t x = p.at(at++);
        data += (x & 0x7F) * shift;
        if (x & 0x80) break;
        shift <<= 7;
        data += shift;
    }
    return data;
}

std::uint32_t crc_of(const bytes& b, std::size_t n) { return static_cast<std::uint32_t>(crc32(0, b.data(), static_cast<uInt>(n))); }

std::uint32_t le32(const bytes& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// BPS as its description has it: all four actions, relative copy offsets, three checksums.
bytes apply_bps(const bytes& source, const bytes& patch)
{
    EXPECT_EQ(std::string(patch.begin(), patch.begin() + 4), "BPS1");
    std::size_t at = 4;
    const std::uint64_t source_size = read_number(patch, at), target_size = read_number(patch, at);
    const std::uint64_t meta = read_number(patch, at);
    at += meta;
    EXPECT_EQ(source_size, source.size());
    bytes target;
    std::int64_t source_relative = 0, target_relative = 0;
    const std::size_t end = patch.size() - 12;
    while (at < end) {
        const std::uint64_t n = read_number(patch, at);
        const std::uint64_t length = (n >> 2) + 1;
        switch (n & 3) {
        case 0: for (std::uint64_t k = 0; k < length; ++k) target.push_back(source.at(target.size())); break;
        case 1: for (std::uint64_t k = 0; k < length; ++k) target.push_back(patch.at(at++)); break;
        case 2: case 3: {
            const std::uint64_t d = read_number(patch, at);
            const std::int64_t delta = (d & 1) ? -static_cast<std::int64_t>(d >> 1) : static_cast<std::int64_t>(d >> 1);
            std::int64_t& rel = (n & 3) == 2 ? source_relative : target_relative;
            rel += delta;
            for (std::uint64_t k = 0; k < length; ++k) {
                target.push_back((n & 3) == 2 ? source.at(static_cast<std::size_t>(rel)) : target.at(static_cast<std::size_t>(rel)));
                ++rel;
            }
            break;
        }
        }
    }
    EXPECT_EQ(at, end);
    EXPECT_EQ(target.size(), target_size);
    EXPECT_EQ(le32(patch, end), crc_of(source, source.size()));
    EXPECT_EQ(le32(patch, end + 4), crc_of(target, target.size()));
    EXPECT_EQ(le32(patch, end + 8), crc_of(patch, end + 8));
    return target;
}

TEST(Patches, BothFormsTurnTheOriginalIntoTheImage)
{
    struct patch_case {
        const char* what;
        std::size_t size;
        std::vector<std::pair<std::size_t, bytes>> edits;
    };
    const patch_case cases[] = {
        {"a few bytes", 0x40000, {{0x1234, {1, 2, 3}}, {0x1240, {7}}}},
        {"the last byte", 0x40000, {{0x3FFFF, {0x55}}}},
        {"the first byte", 0x40000, {{0, {0x55}}}},
        {"a run of one byte", 0x40000, {{0x2000, bytes(300, 0xAB)}}},
        {"a run longer than an IPS record", 0x80000, {{0x100, bytes(70000, 0x5A)}}},
        {"changed bytes longer than an IPS record", 0x80000, {{0x100, bytes(0)}}},
        {"a change at the offset that reads as EOF", 0x500000, {{0x454F46, {1, 2, 3}}}},
        {"a run starting at the EOF offset", 0x500000, {{0x454F46, bytes(40, 0x77)}}},
        {"a change right after the EOF offset", 0x500000, {{0x454F47, {9}}}},
        {"nothing", 0x10000, {}},
    };
    std::mt19937 rng(14);
    for (const patch_case& c : cases) {
        bytes original(c.size);
        for (auto& x : original) x = static_cast<std::uint8_t>(rng() % 3);   // runs of their own too
        bytes edited = original;
        for (const auto& [at, data] : c.edits) std::copy(data.begin(), data.end(), edited.begin() + static_cast<std::ptrdiff_t>(at));
        if (std::string(c.what).find("longer than an IPS") != std::string::npos && c.edits[0].second.empty())
            for (std::size_t k = 0x100; k < 0x100 + 70000; ++k) edited[k] = static_cast<std::uint8_t>(original[k] + 1 + k % 7);
        const bytes ips = make_ips(original, edited);
        EXPECT_EQ(apply_ips(original, ips), edited) << c.what;
        // No record starts at 0x454F46.
        for (std::size_t at = 5; at + 3 <= ips.size() && std::string(ips.begin() + static_cast<std::ptrdiff_t>(at), ips.begin() + static_cast<std::ptrdiff_t>(at) + 3) != "EOF";) {
            const std::size_t offset = ips[at] << 16 | ips[at + 1] << 8 | ips[at + 2];
            const std::size_t size = ips[at + 3] << 8 | ips[at + 4];
            EXPECT_NE(offset, 0x454F46u) << c.what;
            at += 5 + (size == 0 ? 3 : size);
        }
        EXPECT_EQ(apply_bps(original, make_bps(original, edited)), edited) << c.what;
    }
    // Past 16 MiB offsets do not fit: no IPS, while BPS works.
    const bytes big(0x1000001, 0), big_edited = [&] { bytes b = big; b.back() = 1; return b; }();
    EXPECT_TRUE(make_ips(big, big_edited).empty());
    EXPECT_EQ(apply_bps(big, make_bps(big, big_edited)), big_edited);
}

TEST(Patches, TheBytesAsLoadedComeBackWholeAfterEdits)
{
    bytes b(20000);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i);
    const bytes original = b;
    image(b);
    const bytes edit(5000, 0xFF);
    store_bytes(3000, edit.data(), edit.size());
    image_saved();   // a save does not change what patches are made against
    EXPECT_EQ(loaded_image(), original);
}

}  // namespace
