/*
 * Packs palette indices into 4-bit rows, compresses them with zlib and wraps the result in PNG
 * chunks, all in memory. The rows are built first; signature, header, palette, image data and end
 * marker are then appended in that order to one buffer, as a PNG reader needs the palette before
 * the data. A zlib failure leaves encode as an exception, so no partial image is returned.
 */
#include "tools/screenshots/png.h"

#include <zlib.h>

#include <stdexcept>

namespace png {

namespace {

void put_be32(bytes& out, std::uint32_t v)
{
    // Most significant byte first, as PNG requires: 720 becomes 00 00 02 D0.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A chunk: its length, type and data, and the CRC-32 of type and data.
void put_chunk(bytes& out, const char* type, const bytes& data)
{
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because the CRC leaves the length out.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// The zlib stream (RFC 1950) of `data`.
bytes zlib_compress(const bytes& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    bytes out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib could not compress the image");
    // compress2 has replaced the worst-case bound in size with the actual length; without the cut,
    // unused bytes would end up in IDAT.
    out.resize(size);
    return out;
}

}  // namespace

bytes encode(int width, int height, const bytes& pixels, const std::array<std::uint32_t, 16>& palette)
{
    // Two pixels a byte, high nibble first; each row starts with filter type 0 (none).
    const int row_bytes = (width + 1) / 2;
    bytes raw;
    raw.reserve(static_cast<std::size_t>(height) * (row_bytes + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; x += 2) {
            const std::uint8_t hi = pixels[static_cast<std::size_t>(y) * width + x] & 15;
            // An odd width leaves the last low nibble 0: 5 pixels take 3 bytes.
            const std::uint8_t lo =
                x + 1 < width ? pixels[static_cast<std::size_t>(y) * width + x + 1] & 15 : 0;
            raw.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
        }
    }

    bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bytes ihdr;
    put_be32(ihdr, static_cast<std::uint32_t>(width));
    put_be32(ihdr, static_cast<std::uint32_t>(height));
    ihdr.insert(ihdr.end(), {4, 3, 0, 0, 0});   // 4 bits, indexed colour, deflate, no interlace
    put_chunk(out, "IHDR", ihdr);
    bytes plte;
    for (std::uint32_t rgb : palette)
        plte.insert(plte.end(), {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                 static_cast<std::uint8_t>(rgb)});
    put_chunk(out, "PLTE", plte);
    put_chunk(out, "IDAT", zlib_compress(raw));
    put_chunk(out, "IEND", {});
    return out;
}

}  // namespace png
