// How the image is laid out: whether a 512-byte copier header precedes the cartridge data and
// whether the cartridge is mapped LoROM or HiROM. Two answers: the loader's own rule
// (detect_mapping), a rule of thumb on a few bytes, and a second opinion that ranks the four
// layouts from the facts that ROM utilities go by. A load reads the image with the best-ranked
// layout; the panel names the rule's answer when it differs, and F3 goes round the layouts.
#pragma once

#include <array>
#include <cstdint>

// ==== layout.cpp: the loader's rule ====

// Sets headr, base and sendmode from fbuffer and flen.
void detect_mapping();

// One way to read the image: copier header or not, LoROM or HiROM.
struct rom_layout {
    std::int32_t headr;      // 0 or 512
    std::int32_t sendmode;   // 0 LoROM, 1 HiROM
    std::int32_t base() const { return headr + (sendmode ? 0xFFC0 : 0x7FC0); }
    bool operator==(const rom_layout&) const = default;
};

// The layout the image is read with now (headr and sendmode).
rom_layout current_layout();
// Reads the image with `l` from now on: sets headr, base and sendmode together.
void use_layout(const rom_layout& l);
// Names a layout for the panel: "LoROM, no copier header" and the like.
const char* layout_name(const rom_layout& l);

// The checksum as cartridges store it, over the ROM proper behind `header` bytes of copier
// header: the byte sum modulo 0x10000, where a size that is not a power of two counts as its
// largest power of two followed by the rest mirrored up to the next one, as the console's
// address lines mirror it (the rest itself mirrored the same way when it is no power of two).
std::uint16_t rom_checksum(std::int64_t header);
// The checksum that the image will have once its header (at base) holds a valid pair, the
// checksum and its complement: the pair's four bytes then add up to 0x1FE whatever their value.
// False when the header lies outside the image.
bool checksum_for_valid_pair(std::uint16_t& sum);
// Both readings at once, without and with a 512-byte copier header, in one pass over the image.
struct checksum_pair {
    std::uint16_t no_header;
    std::uint16_t copier;
};
checksum_pair rom_checksums();
// The checksum of the image as it is read now (behind headr), from the sums last worked out
// while the bytes have not changed since: loading ranks the layouts with them and the panel
// shows them right after, and each sum is a pass over the whole image.
std::uint16_t image_checksum();

// ==== layout_rank.cpp: the second opinion ====

struct layout_score {
    rom_layout layout;
    int score;
};

// The four layouts of the image in memory, best first (ties keep a fixed order).
std::array<layout_score, 4> rank_layouts();

// The ranking of the last load, and where F3 stands in its round of the layouts.
extern std::array<layout_score, 4> opinion;
extern int opinion_turn;        // F3 presses since the load
extern rom_layout header_rule;  // the loader's rule's answer for the loaded image

// After a load, with detect_mapping's answer current: keeps that answer as header_rule, ranks
// the layouts and reads the image with the best one (opinion[0]; the rule's answer wins a tie),
// and starts the round afresh. A file of at most 32767 bytes has no header place to choose and
// keeps the rule's answer.
void form_opinion();
// F3: the next layout in the round (the rule's answer first when the load chose another, then
// the others best first, the loaded layout last), made current. Nothing for a file of at most
// 32767 bytes.
void next_layout();
