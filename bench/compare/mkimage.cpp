// Writes the cartridge image that the side-by-side comparison opens in every program:
// mkimage [--fill] [--mib N] FILE, 4 MiB unless N says otherwise. A generated HiROM image
// without copier header, so that the file is exactly N MiB and every program sees the same
// bytes from offset 0.
//
// The generator pads everything outside its header and its two small programs with one
// constant byte per 32 KiB block. A page of such fill looks the same at every offset, so a
// hex editor's page down would only rewrite its address column, which no real cartridge
// allows. By default the padding is therefore replaced by a fixed pseudo-random sequence,
// as busy as the code and graphics of a real ROM; --fill keeps the generator's own bytes.
// Either way the header checksum is made right again and the bytes that the loader reads for
// its copier-header and mapping decision keep the generator's values, so kevo classifies the
// image as HiROM without copier header.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <initializer_list>

#include "tools/romgen.h"

namespace {

// xorshift32: the same bytes on every machine and every run.
std::uint32_t next(std::uint32_t& s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

void put16(romgen::bytes& img, std::size_t at, unsigned v)
{
    img[at] = static_cast<std::uint8_t>(v & 0xFF);
    img[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void scramble_padding(romgen::bytes& img, const romgen::options& o)
{
    romgen::bytes keep(img.size(), 0);
    auto hold = [&](std::size_t from, std::size_t n) {
        for (std::size_t i = from; i < from + n && i < img.size(); ++i) keep[i] = 1;
    };
    const std::size_t h = romgen::header_offset(o);
    hold(h - 0x10, 0x50);   // the extended header, the header and the vectors
    hold(romgen::vector_offset(o, o.reset), romgen::code_of(romgen::reset_program(o.reset)).size());
    hold(romgen::vector_offset(o, o.nmi), romgen::code_of(romgen::nmi_program(o.nmi)).size());
    // The loader's decision: the pair at 60512, the pairs 32 KiB apart at 513 and 523, the
    // three bytes that are zero in a copier header, and the map mode and ROM size read at the
    // copier-header HiROM position.
    for (std::size_t at : {60512u, 60513u, 513u, 33281u, 523u, 33291u, 115u, 133u, 151u,
                           0x101D5u, 0x101D7u})
        hold(at, 1);

    std::uint32_t state = 0x4B45564F;   // "KEVO"
    for (std::size_t i = 0; i < img.size(); ++i)
        if (!keep[i]) img[i] = static_cast<std::uint8_t>(next(state) >> 24);

    put16(img, h + romgen::hdr_complement, 0xFFFF);
    put16(img, h + romgen::hdr_checksum, 0x0000);
    const std::uint16_t sum = romgen::checksum(img.data(), img.size());
    put16(img, h + romgen::hdr_complement, static_cast<unsigned>(sum ^ 0xFFFF));
    put16(img, h + romgen::hdr_checksum, sum);
}

}  // namespace

int main(int argc, char** argv)
{
    bool fill = false;
    unsigned mib = 4;
    int k = 1;
    for (; k < argc - 1; ++k) {
        if (std::strcmp(argv[k], "--fill") == 0) {
            fill = true;
        } else if (std::strcmp(argv[k], "--mib") == 0 && k + 1 < argc - 1) {
            mib = static_cast<unsigned>(std::strtoul(argv[++k], nullptr, 10));
        } else {
            break;
        }
    }
    if (k != argc - 1 || mib < 1 || mib > 1024) {
        std::fprintf(stderr, "usage: mkimage [--fill] [--mib N] FILE\n");
        return 2;
    }
    const char* file = argv[argc - 1];
    romgen::options o;
    o.hirom = true;
    o.rom_bytes = static_cast<std::size_t>(mib) << 20;
    // 2^12 KiB, whatever the size: the loader's rule rejects HiROM for a ROM-size byte above
    // 0x0E, and every kevo, before and after, must read the image alike.
    o.rom_size = 0x0C;
    o.name = "KEVO BENCH " + std::to_string(mib) + "MIB";
    romgen::bytes image = romgen::make_image(o);
    if (!fill) scramble_padding(image, o);

    std::FILE* out = std::fopen(file, "wb");
    if (out == nullptr) {
        std::perror(file);
        return 1;
    }
    const bool ok = std::fwrite(image.data(), 1, image.size(), out) == image.size();
    if (std::fclose(out) != 0 || !ok) {
        std::fprintf(stderr, "mkimage: cannot write %s\n", file);
        return 1;
    }
    return 0;
}
