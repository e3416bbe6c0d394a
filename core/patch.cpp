#include "core/patch.h"

#include <zlib.h>

#include <algorithm>

namespace {

using bytes = std::vector<std::uint8_t>;

// ==== IPS ====

constexpr std::size_t eof_offset = 0x454F46;   // "EOF" read as an offset
constexpr std::size_t record_max = 0xFFFF;
constexpr std::size_t rle_worth = 9;           // from here a run costs less as an RLE record
constexpr std::size_t join_gap = 5;            // a shorter gap costs less written than a record

struct ips_writer {
    std::span<const std::uint8_t> target;
    bytes out;

    void head(std::size_t offset, std::size_t size)
    {
        out.push_back(static_cast<std::uint8_t>(offset >> 16));
        out.push_back(static_cast<std::uint8_t>(offset >> 8));
        out.push_back(static_cast<std::uint8_t>(offset));
        out.push_back(static_cast<std::uint8_t>(size >> 8));
        out.push_back(static_cast<std::uint8_t>(size));
    }
    void literal(std::size_t at, std::size_t n)
    {
        while (n > 0) {
            if (at == eof_offset) {
                // Start one byte earlier, taking the byte before along as it is.
                head(at - 1, 2);
                out.push_back(target[at - 1]);
                out.push_back(target[at]);
                ++at;
                --n;
                continue;
            }
            const std::size_t k = std::min(n, record_max);
            head(at, k);
            out.insert(out.end(), target.begin() + static_cast<std::ptrdiff_t>(at),
                       target.begin() + static_cast<std::ptrdiff_t>(at + k));
            at += k;
            n -= k;
        }
    }
    void run(std::size_t at, std::size_t n)
    {
        while (n > 0) {
            if (at == eof_offset) {
                literal(at, 1);   // written as two bytes from 0x454F45
                ++at;
                --n;
                continue;
            }
            const std::size_t k = std::min(n, record_max);
            head(at, 0);
            out.push_back(static_cast<std::uint8_t>(k >> 8));
            out.push_back(static_cast<std::uint8_t>(k));
            out.push_back(target[at]);
            at += k;
            n -= k;
        }
    }
    // A changed region: runs of one byte as RLE records, the rest as literal records.
    void region(std::size_t from, std::size_t to)
    {
        std::size_t lit = from;
        for (std::size_t k = from; k < to;) {
            std::size_t e = k + 1;
            while (e < to && target[e] == target[k]) ++e;
            if (e - k >= rle_worth) {
                literal(lit, k - lit);
                run(k, e - k);
                lit = e;
            }
            k = e;
        }
        literal(lit, to - lit);
    }
};

// ==== BPS ====

void number(bytes& out, std::uint64_t v)
{
    for (;;) {
        const std::uint8_t x = v & 0x7F;
        v >>= 7;
        if (v == 0) {
            out.push_back(0x80 | x);
            return;
        }
        out.push_back(x);
        --v;
    }
}

constexpr std::size_t bps_gap = 4;   // shorter runs of unchanged bytes go along as new ones

enum action : std::uint64_t { source_read = 0, target_read = 1, source_copy = 2, target_copy = 3 };

void act(bytes& out, action a, std::size_t length) { number(out, (static_cast<std::uint64_t>(length) - 1) << 2 | a); }

void signed_number(bytes& out, std::int64_t v)
{
    number(out, static_cast<std::uint64_t>(v < 0 ? -v : v) << 1 | (v < 0 ? 1u : 0u));
}

void put32(bytes& out, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

std::uint32_t crc(const std::uint8_t* p, std::size_t n)
{
    uLong c = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt: feed it in pieces.
    while (n > 0) {
        const std::size_t k = std::min<std::size_t>(n, 1u << 30);
        c = crc32(c, p, static_cast<uInt>(k));
        p += k;
        n -= k;
    }
    return static_cast<std::uint32_t>(c);
}

}  // namespace

std::vector<std::uint8_t> make_ips(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target)
{
    if (target.size() > ips_limit || source.size() != target.size()) return {};
    ips_writer w{target, {'P', 'A', 'T', 'C', 'H'}};
    const std::size_t n = target.size();
    for (std::size_t k = 0; k < n;) {
        if (source[k] == target[k]) {
            ++k;
            continue;
        }
        // A changed region, with short unchanged gaps taken along.
        std::size_t e = k + 1, last = k;
        while (e < n) {
            if (source[e] != target[e]) last = e;
            else if (e - last > join_gap) break;
            ++e;
        }
        w.region(k, last + 1);
        k = last + 1;
    }
    w.out.insert(w.out.end(), {'E', 'O', 'F'});
    return w.out;
}

std::vector<std::uint8_t> make_bps(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target)
{
    bytes out = {'B', 'P', 'S', '1'};
    number(out, source.size());
    number(out, target.size());
    number(out, 0);   // no metadata
    const std::size_t n = target.size();
    std::int64_t target_relative = 0;
    for (std::size_t k = 0; k < n;) {
        std::size_t e = k + 1;
        if (k < source.size() && source[k] == target[k]) {
            while (e < n && e < source.size() && source[e] == target[e]) ++e;
            act(out, source_read, e - k);
        } else {
            // The new bytes, with unchanged gaps too short to be worth a SourceRead of their own.
            const auto same = [&](std::size_t i) { return i < source.size() && source[i] == target[i]; };
            for (;;) {
                while (e < n && !same(e)) ++e;
                std::size_t g = e;
                while (g < n && same(g) && g - e < bps_gap) ++g;
                if (g >= n || same(g)) break;
                e = g;
            }
            // New bytes: runs of one byte copied from the byte before them.
            for (std::size_t b = k; b < e;) {
                std::size_t r = b + 1;
                while (r < e && target[r] == target[b]) ++r;
                if (r - b >= 4 && b > 0 && target[b - 1] == target[b]) {
                    act(out, target_copy, r - b);
                    signed_number(out, static_cast<std::int64_t>(b - 1) - target_relative);
                    target_relative = static_cast<std::int64_t>(b - 1) + static_cast<std::int64_t>(r - b);
                    b = r;
                    continue;
                }
                if (r - b >= 5) {
                    act(out, target_read, 1);   // the first byte, then the rest copied from it
                    out.push_back(target[b]);
                    act(out, target_copy, r - b - 1);
                    signed_number(out, static_cast<std::int64_t>(b) - target_relative);
                    target_relative = static_cast<std::int64_t>(b) + static_cast<std::int64_t>(r - b - 1);
                    b = r;
                    continue;
                }
                // Literal bytes up to the next run worth copying.
                std::size_t l = b;
                while (l < e) {
                    std::size_t q = l + 1;
                    while (q < e && target[q] == target[l]) ++q;
                    if (q - l >= 5) break;
                    l = q;
                }
                act(out, target_read, l - b);
                out.insert(out.end(), target.begin() + static_cast<std::ptrdiff_t>(b), target.begin() + static_cast<std::ptrdiff_t>(l));
                b = l;
            }
        }
        k = e;
    }
    put32(out, crc(source.data(), source.size()));
    put32(out, crc(target.data(), target.size()));
    put32(out, crc(out.data(), out.size()));
    return out;
}
