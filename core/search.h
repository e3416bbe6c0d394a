// Searching the image for bytes: hex with wildcards, or text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct search_pattern {
    std::vector<std::uint8_t> bytes;
    std::vector<bool> any;   // true where the byte may be anything (??)
};

// Reads what the user typed: hex bytes, two digits each, spaces between bytes optional, "??"
// for a byte that may be anything ("A9 ?? 8D 00 21"); or text in double quotes, taken as its
// bytes, case-sensitive ("\"HELLO\""). False with a short reason that fits the prompt's field
// (18 characters) when the text is neither.
bool parse_pattern(std::string_view text, search_pattern& out, std::string& error);

// The first file offset at or after `from` (from headr on, wrapping once at the image's end to
// headr) where the pattern lies wholly in the image, or -1.
std::int64_t find_pattern(const search_pattern& p, std::int64_t from);
