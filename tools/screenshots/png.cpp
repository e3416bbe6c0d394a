#include "tools/screenshots/png.h"

#include <algorithm>

namespace png {

namespace {

// ==== Bits, least significant first, as deflate packs them ====

class bit_writer {
public:
    explicit bit_writer(bytes& out) : out_(out) {}
    void put(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            acc_ |= ((value >> i) & 1u) << fill_;
            if (++fill_ == 8) flush_byte();
        }
    }
    // Huffman codes go most significant bit first.
    void put_code(std::uint32_t code, int length)
    {
        for (int i = length - 1; i >= 0; --i) put((code >> i) & 1u, 1);
    }
    void finish()
    {
        if (fill_ > 0) flush_byte();
    }

private:
    void flush_byte()
    {
        out_.push_back(static_cast<std::uint8_t>(acc_));
        acc_ = 0;
        fill_ = 0;
    }
    bytes& out_;
    std::uint32_t acc_ = 0;
    int fill_ = 0;
};

// ==== The fixed Huffman codes (RFC 1951, 3.2.6) ====

void put_literal(bit_writer& w, int v)
{
    if (v < 144) w.put_code(0x30 + v, 8);
    else if (v < 256) w.put_code(0x190 + v - 144, 9);
    else if (v < 280) w.put_code(v - 256, 7);
    else w.put_code(0xC0 + v - 280, 8);
}

constexpr int length_base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int dist_base[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                               33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int dist_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void put_match(bit_writer& w, int length, int distance)
{
    int l = 28;
    while (length_base[l] > length) --l;
    put_literal(w, 257 + l);
    w.put(static_cast<std::uint32_t>(length - length_base[l]), length_extra[l]);
    int d = 29;
    while (dist_base[d] > distance) --d;
    w.put_code(static_cast<std::uint32_t>(d), 5);
    w.put(static_cast<std::uint32_t>(distance - dist_base[d]), dist_extra[d]);
}

// ==== Checksums ====

std::uint32_t adler32(const bytes& data)
{
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

std::uint32_t crc32(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

void put_be32(bytes& out, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void put_chunk(bytes& out, const char* type, const bytes& data)
{
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

bytes zlib_compress(const bytes& data)
{
    bytes out = {0x78, 0x01};   // deflate, 32 KiB window, no dictionary, fastest-level mark
    bit_writer w(out);
    w.put(1, 1);   // the one and last block
    w.put(1, 2);   // fixed Huffman codes

    constexpr int window = 32768, max_len = 258, min_len = 3, max_chain = 64;
    constexpr int hash_size = 1 << 15;
    std::vector<int> head(hash_size, -1), prev(data.size(), -1);
    auto hash_at = [&](std::size_t i) {
        return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & (hash_size - 1);
    };
    auto insert = [&](std::size_t i) {
        if (i + 2 >= data.size()) return;
        const int h = hash_at(i);
        prev[i] = head[h];
        head[h] = static_cast<int>(i);
    };

    std::size_t i = 0;
    while (i < data.size()) {
        int best_len = 0, best_dist = 0;
        if (i + min_len <= data.size()) {
            int cand = head[hash_at(i)];
            const int limit = static_cast<int>(std::min<std::size_t>(max_len, data.size() - i));
            for (int chain = 0; cand >= 0 && chain < max_chain; ++chain, cand = prev[cand]) {
                const int dist = static_cast<int>(i) - cand;
                if (dist > window) break;
                int len = 0;
                while (len < limit && data[cand + len] == data[i + len]) ++len;
                if (len > best_len) {
                    best_len = len;
                    best_dist = dist;
                    if (len == limit) break;
                }
            }
        }
        if (best_len >= min_len) {
            put_match(w, best_len, best_dist);
            for (int k = 0; k < best_len; ++k) insert(i + k);
            i += best_len;
        } else {
            put_literal(w, data[i]);
            insert(i);
            ++i;
        }
    }
    put_literal(w, 256);   // end of block
    w.finish();
    put_be32(out, adler32(data));
    return out;
}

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
