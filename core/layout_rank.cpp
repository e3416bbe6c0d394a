// The second opinion on the layout: each of the four layouts scored on what its header says.
#include <algorithm>

#include "core/image.h"
#include "core/layout.h"

std::array<layout_score, 4> opinion;
int opinion_turn = 0;
rom_layout header_rule{512, 0};

namespace {

// The layout of the load, from which the round of F3 starts.
rom_layout loaded_layout{0, 0};

constexpr rom_layout all_layouts[4] = {{0, 0}, {512, 0}, {0, 1}, {512, 1}};

std::uint16_t word_at(std::int64_t n) { return static_cast<std::uint16_t>(rom_byte(n) | rom_byte(n + 1) << 8); }

bool fits_map_mode(std::uint8_t mode, std::int32_t sendmode)
{
    if (sendmode == 0) return mode == 0x20 || mode == 0x30 || mode == 0x22 || mode == 0x23 || mode == 0x32;
    return mode == 0x21 || mode == 0x31 || mode == 0x25 || mode == 0x35;
}

// How likely a program starts with this opcode: reset handlers begin by masking interrupts,
// clearing carry for XCE, zeroing registers or jumping to the real start.
int first_instruction_score(std::uint8_t op)
{
    switch (op) {
    case 0x78: case 0x18: case 0x38:                            // SEI CLC SEC
    case 0x64: case 0x74: case 0x9C: case 0x9E:                 // STZ
    case 0x4C: case 0x5C: case 0x6C: case 0x7C: case 0xDC:      // JMP JML
        return 3;
    case 0xC2: case 0xE2:                                        // REP SEP
    case 0xA9: case 0xAD: case 0xAF: case 0xA5: case 0xA2: case 0xAE: case 0xA6:
    case 0xA0: case 0xAC: case 0xA4:                             // loads
    case 0x20: case 0xFC: case 0x22:                             // JSR JSL
        return 2;
    case 0x00: case 0x02: case 0xDB: case 0x42: case 0xFF:       // BRK COP STP WDM, erased bytes
    case 0x40: case 0x60: case 0x6B:                             // RTI RTS RTL
        return -3;
    default:
        return 0;
    }
}

// Whether the header at `l` carries a checksum and its complement that add up to 0xFFFF: only
// then is the sum over the whole image worth taking.
bool has_checksum_pair(const rom_layout& l)
{
    const std::int64_t b = l.base();
    if (b + 0x40 > flen) return false;
    return static_cast<std::uint16_t>(word_at(b + hdr_complement) + word_at(b + hdr_checksum)) == 0xFFFF;
}

int score(const rom_layout& l, const checksum_pair& sums)
{
    const std::int64_t b = l.base();
    if (b + 0x40 > flen) return -100;   // the header would lie past the end of the image
    int s = 0;
    // A copier header makes the length 512 more than a multiple of 32 KiB.
    const bool odd_length = flen % 0x8000 == 512;
    if ((l.headr == 512) == odd_length) s += 4;
    if (has_checksum_pair(l)) {
        s += 4;
        if (word_at(b + hdr_checksum) == (l.headr ? sums.copier : sums.no_header)) s += 2;
    }
    if (fits_map_mode(rom_byte(b + hdr_map_mode), l.sendmode)) s += 3;
    const std::uint16_t reset = word_at(b + hdr_reset);
    if (reset >= 0x8000) {
        s += 2;
        const std::int64_t target = l.headr + (l.sendmode ? reset : reset - 0x8000);
        if (target < flen) s += first_instruction_score(rom_byte(target));
        else s -= 3;
    } else {
        s -= 4;
    }
    int printable = 0;
    for (int i = 0; i < hdr_name_length; ++i) {
        const std::uint8_t c = rom_byte(b + hdr_name + i);
        if (c >= 0x20 && c < 0x7F) ++printable;
    }
    if (printable == hdr_name_length) s += 2;
    else if (printable >= 16) s += 1;
    return s;
}

}  // namespace

std::array<layout_score, 4> rank_layouts()
{
    // The sums over the whole image, both readings in one pass, and only when a header could
    // use them.
    bool any_pair = false;
    for (const rom_layout& l : all_layouts) any_pair = any_pair || has_checksum_pair(l);
    const checksum_pair sums = any_pair ? rom_checksums() : checksum_pair{0, 0};
    std::array<layout_score, 4> ranked;
    for (int i = 0; i < 4; ++i) ranked[i] = {all_layouts[i], score(all_layouts[i], sums)};
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const layout_score& a, const layout_score& b) { return a.score > b.score; });
    return ranked;
}

void form_opinion()
{
    header_rule = current_layout();
    opinion = rank_layouts();
    opinion_turn = 0;
    // The rule's answer goes first among the layouts that share the best score, so that the
    // two opinions disagree only where the evidence does.
    for (int i = 1; i < 4 && opinion[i].score == opinion[0].score; ++i)
        if (opinion[i].layout == header_rule) std::rotate(opinion.begin(), opinion.begin() + i, opinion.begin() + i + 1);
    // A file too small for any header place keeps the rule's base of 0.
    if (flen > 32767) use_layout(opinion[0].layout);
    loaded_layout = current_layout();
}

void next_layout()
{
    // A file too small to be a cartridge has no header place to choose.
    if (!image_loaded || flen <= 32767) return;
    // The round: the rule's answer when the load chose another, the other layouts in the
    // order of their scores, then the loaded layout.
    rom_layout round[4];
    int n = 0;
    if (!(header_rule == loaded_layout)) round[n++] = header_rule;
    for (const layout_score& c : opinion)
        if (!(c.layout == loaded_layout) && !(c.layout == header_rule)) round[n++] = c.layout;
    round[n++] = loaded_layout;
    use_layout(round[opinion_turn % n]);
    ++opinion_turn;
}
