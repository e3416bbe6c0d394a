// The loader's rule for the layout of an image, and the layouts as values.
#include "core/layout.h"

#include <algorithm>

#include "core/image.h"

namespace {

constexpr std::int32_t copier_header = 512;
constexpr std::int32_t lorom_header = 0x7FC0;                    // bank 0 $FFC0 in LoROM
constexpr std::int32_t hirom_header = 0xFFC0;                    // bank 0 $FFC0 in HiROM
constexpr std::int32_t lorom_copier = lorom_header + copier_header;   // 33216
constexpr std::int32_t hirom_copier = hirom_header + copier_header;   // 65984
// Any value between the two LoROM positions (0x7FC0, 0x81C0) and the two HiROM ones (0xFFC0,
// 0x101C0): which side base ends on decides the mapping.
constexpr std::int32_t hirom_side = 40000;

// Why the probes work. Every probe is a file offset that assumes a copier header, so ROM offset
// r is file offset r + 512:
// - HiROM puts bank 0's code, vectors and header in the first 64 KiB, so ROM offset 0xEA60
//   (file 0xEC60/0xEC61) holds code near the header; in LoROM it lies in the second 32 KiB bank,
//   which small and padded images leave erased to 0xFF. A 0xFF pair there says LoROM.
// - LoROM banks 0 and 1 both start at $8000 and commonly open with the same kind of bytes (a
//   mirrored or padded image repeats them exactly); in HiROM ROM offsets 1 and 0x8001 (file 513
//   and 33281), 11 and 0x800B (523 and 33291) are unrelated places of one bank. Two differing
//   pairs say HiROM.
// - Header bytes far above what any cartridge holds (a map mode above 0x31, a ROM size above
//   0x12 or 0x0E, an SRAM size above 0x12) at the HiROM position mean that no header lies there,
//   and the reading falls back to LoROM.
// - A copier's 512-byte header is zero after its first few bytes; bytes 0x73, 0x85 and 0x97 of
//   a headerless image are bank 0 code or data and are seldom all zero.
// It is a rule of thumb and wrong on many real files; the second opinion ranks the layouts on
// more evidence.
constexpr std::int32_t erased_pair = 0xEC60;          // 60512 and 60513
constexpr std::int32_t bank_start_a = 0x201;          // 513, against 513 + 0x8000
constexpr std::int32_t bank_start_b = 0x20B;          // 523, against 523 + 0x8000
constexpr std::int32_t next_lorom_bank = 0x8000;
constexpr std::uint8_t max_map_mode = 0x31;
constexpr std::uint8_t max_rom_size_probe = 0x12;
constexpr std::uint8_t max_rom_size = 0x0E;
constexpr std::uint8_t max_sram_size = 0x12;
constexpr std::int32_t copier_zeros[3] = {0x73, 0x85, 0x97};   // 115, 133, 151

}  // namespace

void detect_mapping()
{
    headr = copier_header;
    base = 0;
    sendmode = 0;

    if (flen > 65535) {
        const bool erased = rom_byte(erased_pair) == 0xFF && rom_byte(erased_pair + 1) == 0xFF;
        const bool hirom = !erased && rom_byte(bank_start_a) != rom_byte(bank_start_a + next_lorom_bank) &&
                           rom_byte(bank_start_b) != rom_byte(bank_start_b + next_lorom_bank);
        base = hirom ? hirom_copier : lorom_copier;
    } else if (flen >= 32768) {
        base = lorom_copier;
    }

    if (base == hirom_copier &&
        (rom_byte(base + hdr_map_mode) > max_map_mode || rom_byte(base + hdr_rom_size) > max_rom_size_probe))
        base = lorom_copier;

    if (flen > 32768 && (rom_byte(copier_zeros[0]) != 0 || rom_byte(copier_zeros[1]) != 0 ||
                         rom_byte(copier_zeros[2]) != 0)) {
        headr = 0;
        base -= copier_header;
    }

    if (base > hirom_side && (rom_byte(base + hdr_sram_size) > max_sram_size || rom_byte(base + hdr_rom_size) > max_rom_size))
        base -= next_lorom_bank;

    sendmode = base > hirom_side ? 1 : 0;
}

rom_layout current_layout() { return {headr, sendmode}; }

void use_layout(const rom_layout& l)
{
    headr = l.headr;
    sendmode = l.sendmode;
    base = l.base();
}

const char* layout_name(const rom_layout& l)
{
    if (l.sendmode) return l.headr ? "HiROM, copier header" : "HiROM, no header";
    return l.headr ? "LoROM, copier header" : "LoROM, no header";
}

namespace {

// Byte sum of fbuffer[from, to); the total wraps, and only its low 16 bits matter. Kept to
// 32-bit lanes in blocks, which compilers turn into vector adds.
std::uint64_t byte_sum(std::int64_t from, std::int64_t to)
{
    const std::uint8_t* b = fbuffer.data();
    std::uint64_t sum = 0;
    constexpr std::int64_t block = 1 << 16;   // 65536 bytes of at most 255 fit in 32 bits
    for (std::int64_t start = from; start < to; start += block) {
        const std::int64_t stop = std::min(to, start + block);
        std::uint32_t part = 0;
        for (std::int64_t i = start; i < stop; ++i) part += b[i];
        sum += part;
    }
    return sum;
}

// Prefix sums of the image (the sum of the bytes before an offset) at up to 64 offsets, all
// taken in one pass.
class prefix_sums {
public:
    void want(std::int64_t at) { points_[count_++] = at; }
    void take()
    {
        std::sort(points_.begin(), points_.begin() + count_);
        std::int64_t pos = 0;
        std::uint64_t total = 0;
        for (int k = 0; k < count_; ++k) {
            total += byte_sum(pos, points_[k]);
            pos = points_[k];
            sums_[k] = total;
        }
    }
    std::uint64_t before(std::int64_t at) const
    {
        for (int k = 0; k < count_; ++k)
            if (points_[k] == at) return sums_[k];
        return 0;
    }

private:
    std::array<std::int64_t, 64> points_{};
    std::array<std::uint64_t, 64> sums_{};
    int count_ = 0;
};

// One reading of the checksum, as the console's mirroring makes it and emulators check it: the
// n bytes of ROM behind `header` fall into blocks of the powers of two that add up to n, the
// largest first. The first block counts once; what follows it, read the same way, repeats
// until it fills as much again, so each later block counts as often as those repeats reach it.
struct sum_plan {
    static constexpr int max_blocks = 31;   // n < 2^31
    int blocks = 0;
    std::array<std::int64_t, max_blocks + 1> start{};   // block k is [start[k], start[k + 1])
    std::array<std::uint64_t, max_blocks> weight{};

    explicit sum_plan(std::int64_t header)
    {
        const std::int64_t n = image_end() - header;
        if (n <= 0) return;
        std::int64_t at = header, filled = 0;   // filled: the length the repeats must reach
        std::uint64_t times = 1;
        for (int bit = max_blocks - 1; bit >= 0; --bit) {
            const std::int64_t len = std::int64_t{1} << bit;
            if (!(n & len)) continue;
            // The blocks after this one fill 2 x len, or len when it is the last.
            if (blocks > 0) times *= static_cast<std::uint64_t>(filled / ((n & (len - 1)) == 0 ? len : 2 * len));
            start[static_cast<std::size_t>(blocks)] = at;
            weight[static_cast<std::size_t>(blocks)] = times;
            ++blocks;
            at += len;
            filled = len;
        }
        start[static_cast<std::size_t>(blocks)] = at;
    }
    // How often the sum counts the byte at file offset `at`; 0 outside the ROM.
    std::uint64_t times(std::int64_t at) const
    {
        for (int k = 0; k < blocks; ++k)
            if (at >= start[static_cast<std::size_t>(k)] && at < start[static_cast<std::size_t>(k) + 1])
                return weight[static_cast<std::size_t>(k)];
        return 0;
    }
    void want(prefix_sums& s) const
    {
        for (int k = 0; k < blocks + (blocks > 0); ++k) s.want(start[static_cast<std::size_t>(k)]);
    }
    std::uint16_t sum(const prefix_sums& s) const
    {
        std::uint64_t total = 0;
        for (int k = 0; k < blocks; ++k) {
            const auto i = static_cast<std::size_t>(k);
            total += weight[i] * (s.before(start[i + 1]) - s.before(start[i]));
        }
        return static_cast<std::uint16_t>(total);
    }
};

}  // namespace

std::uint16_t rom_checksum(std::int64_t header)
{
    const sum_plan plan(header);
    prefix_sums sums;
    plan.want(sums);
    sums.take();
    return plan.sum(sums);
}

namespace {

struct kept_sums {
    bool valid = false;
    std::uint64_t generation = 0;
    checksum_pair sums{};
} kept;

}  // namespace

checksum_pair rom_checksums()
{
    const sum_plan plain(0), copier(512);
    prefix_sums sums;
    plain.want(sums);
    copier.want(sums);
    sums.take();
    kept = {true, image_generation(), {plain.sum(sums), copier.sum(sums)}};
    return kept.sums;
}

std::uint16_t image_checksum()
{
    if (headr != 0 && headr != 512) return rom_checksum(headr);
    if (!kept.valid || kept.generation != image_generation()) rom_checksums();
    return headr == 512 ? kept.sums.copier : kept.sums.no_header;
}

bool checksum_for_valid_pair(std::uint16_t& sum)
{
    const std::int64_t pair = static_cast<std::int64_t>(base) + hdr_complement;
    if (base < headr || !in_image(pair, 4)) return false;
    const sum_plan plan(headr);
    // The sum as it will be with the pair complement FFFF, checksum 0000 in place of the
    // bytes there now.
    static constexpr std::uint8_t valid_pair[4] = {0xFF, 0xFF, 0x00, 0x00};
    std::uint32_t s = image_checksum();
    for (int k = 0; k < 4; ++k) {
        const std::int64_t at = pair + k;
        const auto m = static_cast<std::uint32_t>(plan.times(at));
        s = s - m * fbuffer[static_cast<std::size_t>(at)] + m * valid_pair[k];
    }
    sum = static_cast<std::uint16_t>(s);
    return true;
}
