#include "core/image.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/layout.h"

image_bytes fbuffer;
bool image_loaded = false;
std::int32_t flen = 0;
std::int32_t headr = 0;
std::int32_t base = 0;
std::int32_t sendmode = 0;

namespace {

// The image as loaded, kept page by page and only for pages that were written: a page's bytes
// are copied just before its first change.
constexpr std::size_t page_bytes = 4096;
using page = std::array<std::uint8_t, page_bytes>;
std::vector<std::unique_ptr<page>> loaded_pages;

void keep_loaded_page(std::size_t index)
{
    if (loaded_pages[index]) return;
    auto p = std::make_unique<page>();
    const std::size_t first = index * page_bytes;
    const std::size_t n = std::min(page_bytes, fbuffer.size() - first);
    std::copy_n(fbuffer.begin() + static_cast<std::ptrdiff_t>(first), n, p->begin());
    loaded_pages[index] = std::move(p);
}

}  // namespace

void install_image(image_bytes&& bytes)
{
    fbuffer = std::move(bytes);
    flen = static_cast<std::int32_t>(fbuffer.size());
    image_loaded = true;
    loaded_pages.clear();
    loaded_pages.resize((fbuffer.size() + page_bytes - 1) / page_bytes);
    detect_mapping();
    form_opinion();
}

void install_image(const std::vector<std::uint8_t>& bytes) { install_image(image_bytes(bytes.begin(), bytes.end())); }

std::uint8_t rom_byte(std::int64_t n)
{
    if (n < 0 || n >= static_cast<std::int64_t>(fbuffer.size())) return 0;
    return fbuffer[static_cast<std::size_t>(n)];
}

std::int64_t image_end()
{
    return std::clamp<std::int64_t>(flen, 0, static_cast<std::int64_t>(fbuffer.size()));
}

bool in_image(std::int64_t first, int count) { return first >= 0 && first + count <= image_end(); }

std::size_t store_bytes(std::int64_t at, const std::uint8_t* data, std::size_t count)
{
    const std::int64_t end = image_end();
    // An image put in place by hand (the engine's own tests) has no page table yet.
    loaded_pages.resize(std::max(loaded_pages.size(), (fbuffer.size() + page_bytes - 1) / page_bytes));
    std::size_t stored = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::int64_t n = at + static_cast<std::int64_t>(k);
        if (n < 0 || n >= end) continue;
        const auto i = static_cast<std::size_t>(n);
        keep_loaded_page(i / page_bytes);
        fbuffer[i] = data[k];
        ++stored;
    }
    return stored;
}

std::uint8_t loaded_byte(std::int64_t n)
{
    if (n < 0 || n >= static_cast<std::int64_t>(fbuffer.size())) return 0;
    const auto i = static_cast<std::size_t>(n);
    const std::size_t index = i / page_bytes;
    if (index < loaded_pages.size() && loaded_pages[index]) return (*loaded_pages[index])[i % page_bytes];
    return fbuffer[i];
}

bool changed_since_load(std::int64_t n) { return loaded_byte(n) != rom_byte(n); }

std::uint8_t header_byte(int offset) { return rom_byte(static_cast<std::int64_t>(base) + offset); }

std::uint16_t header_word(int offset)
{
    return static_cast<std::uint16_t>(header_byte(offset) | header_byte(offset + 1) << 8);
}
