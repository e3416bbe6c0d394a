#include "core/search.h"

#include <algorithm>
#include <cstring>

#include "core/image.h"

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool matches(const search_pattern& p, const std::uint8_t* at)
{
    for (std::size_t k = 0; k < p.bytes.size(); ++k)
        if (!p.any[k] && at[k] != p.bytes[k]) return false;
    return true;
}

// The fixed byte of the pattern that the image holds least often, judged from a sample of its
// first MiB: the scan looks for it with memchr, which reads many bytes a cycle, and compares
// the rest of the pattern only where it is. -1 for a pattern of wildcards only.
int anchor_of(const search_pattern& p)
{
    std::size_t count[256] = {};
    const std::size_t sample = std::min<std::size_t>(fbuffer.size(), 1u << 20);
    for (std::size_t i = 0; i < sample; ++i) ++count[fbuffer[i]];
    int best = -1;
    for (std::size_t k = 0; k < p.bytes.size(); ++k)
        if (!p.any[k] && (best < 0 || count[p.bytes[k]] < count[p.bytes[static_cast<std::size_t>(best)]]))
            best = static_cast<int>(k);
    return best;
}

// The first match that starts in [lo, hi) and lies wholly before `end`, or -1.
std::int64_t scan(const search_pattern& p, int anchor, std::int64_t lo, std::int64_t hi, std::int64_t end)
{
    const auto n = static_cast<std::int64_t>(p.bytes.size());
    hi = std::min(hi, end - n + 1);
    if (lo >= hi) return -1;
    if (anchor < 0) return lo;   // wildcards only: anything matches
    const std::uint8_t* image = fbuffer.data();
    const std::uint8_t* first = image + lo + anchor;
    const std::uint8_t* last = image + hi + anchor;   // anchor positions before this one
    const std::uint8_t wanted = p.bytes[static_cast<std::size_t>(anchor)];
    while (first < last) {
        const auto* hit = static_cast<const std::uint8_t*>(std::memchr(first, wanted, static_cast<std::size_t>(last - first)));
        if (!hit) return -1;
        const std::uint8_t* start = hit - anchor;
        if (matches(p, start)) return start - image;
        first = hit + 1;
    }
    return -1;
}

}  // namespace

bool parse_pattern(std::string_view text, search_pattern& out, std::string& error)
{
    out = {};
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) {
        error = "Nothing to find";
        return false;
    }
    if (text.front() == '"') {
        if (text.size() < 3 || text.back() != '"') {
            error = "Text ends with \"";
            return false;
        }
        for (char c : text.substr(1, text.size() - 2)) {
            out.bytes.push_back(static_cast<std::uint8_t>(c));
            out.any.push_back(false);
        }
        return true;
    }
    std::string digits;
    for (char c : text) {
        if (c == ' ') {
            if (digits.size() % 2 != 0) {
                error = "Two digits a byte";
                return false;
            }
            continue;
        }
        if (c != '?' && hex_value(c) < 0) {
            error = std::string("Bad character ") + c;
            return false;
        }
        digits += c;
    }
    if (digits.size() % 2 != 0) {
        error = "Odd digit count";
        return false;
    }
    for (std::size_t k = 0; k < digits.size(); k += 2) {
        const char hi = digits[k], lo = digits[k + 1];
        if (hi == '?' || lo == '?') {
            if (hi != '?' || lo != '?') {
                error = "Use ?? for a byte";
                return false;
            }
            out.bytes.push_back(0);
            out.any.push_back(true);
        } else {
            out.bytes.push_back(static_cast<std::uint8_t>(hex_value(hi) << 4 | hex_value(lo)));
            out.any.push_back(false);
        }
    }
    return true;
}

std::int64_t find_pattern(const search_pattern& p, std::int64_t from)
{
    if (p.bytes.empty()) return -1;
    const std::int64_t end = image_end();
    const std::int64_t start = std::clamp<std::int64_t>(from, headr, std::max<std::int64_t>(headr, end));
    const int anchor = anchor_of(p);
    const std::int64_t hit = scan(p, anchor, start, end, end);
    if (hit >= 0) return hit;
    return scan(p, anchor, headr, start, end);   // once round from the start of the ROM
}
