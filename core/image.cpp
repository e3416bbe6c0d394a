#include "core/image.h"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>

#include "core/layout.h"

image_bytes fbuffer;
bool image_loaded = false;
std::int32_t flen = 0;
std::int32_t headr = 0;
std::int32_t base = 0;
std::int32_t sendmode = 0;

namespace {

// A copy of the image as it once was, kept page by page and only for the pages that changed
// since: a page's bytes are copied just before its first change.
constexpr std::size_t page_bytes = 4096;
using page = std::array<std::uint8_t, page_bytes>;

struct baseline {
    std::vector<std::unique_ptr<page>> pages;

    void reset()
    {
        pages.clear();
        pages.resize((fbuffer.size() + page_bytes - 1) / page_bytes);
    }
    void keep(std::size_t i)
    {
        const std::size_t index = i / page_bytes;
        // An image put in place by hand (the engine's own tests) has no page table yet.
        if (index >= pages.size()) pages.resize((fbuffer.size() + page_bytes - 1) / page_bytes);
        if (pages[index]) return;
        auto p = std::make_unique<page>();
        const std::size_t first = index * page_bytes;
        const std::size_t n = std::min(page_bytes, fbuffer.size() - first);
        std::copy_n(fbuffer.begin() + static_cast<std::ptrdiff_t>(first), n, p->begin());
        pages[index] = std::move(p);
    }
    std::uint8_t at(std::size_t i) const
    {
        const std::size_t index = i / page_bytes;
        if (index < pages.size() && pages[index]) return (*pages[index])[i % page_bytes];
        return fbuffer[i];
    }
};

baseline as_loaded;   // the file as loaded: what patches are made against
baseline as_saved;    // the file as last written (or loaded): what the marks show
std::size_t differing = 0;   // bytes that differ from as_saved

// One commit: the bytes it changed, before and after.
struct step {
    std::int64_t at;
    std::vector<std::uint8_t> before, after;
};
constexpr std::size_t max_steps = 10000;
std::uint64_t generation = 0;
std::deque<step> done;      // the most recent last
std::vector<step> undone;   // what redo can bring back, the next one last

// Every byte that the image takes goes through here.
void put(std::size_t i, std::uint8_t v)
{
    as_loaded.keep(i);
    as_saved.keep(i);
    const bool was = fbuffer[i] != as_saved.at(i);
    fbuffer[i] = v;
    ++generation;
    const bool is = v != as_saved.at(i);
    if (was != is) differing = is ? differing + 1 : differing - 1;
}

void write_back(std::int64_t at, const std::vector<std::uint8_t>& bytes)
{
    for (std::size_t k = 0; k < bytes.size(); ++k) put(static_cast<std::size_t>(at) + k, bytes[k]);
}

}  // namespace

void install_image(image_bytes&& bytes)
{
    fbuffer = std::move(bytes);
    flen = static_cast<std::int32_t>(fbuffer.size());
    ++generation;
    image_loaded = true;
    as_loaded.reset();
    as_saved.reset();
    differing = 0;
    done.clear();
    undone.clear();
    detect_mapping();
    form_opinion();
}

std::uint64_t image_generation() { return generation; }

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
    // The part of the write that lies in the image, as one step of the journal.
    const std::int64_t end = image_end();
    const std::int64_t first = std::max<std::int64_t>(at, 0);
    const std::int64_t last = std::min<std::int64_t>(at + static_cast<std::int64_t>(count), end);
    if (first >= last) return 0;
    step s{first, {}, {}};
    const auto n = static_cast<std::size_t>(last - first);
    s.before.assign(fbuffer.begin() + first, fbuffer.begin() + last);
    s.after.assign(data + (first - at), data + (first - at) + static_cast<std::ptrdiff_t>(n));
    write_back(first, s.after);
    // A commit that changed nothing is no step to undo; one that did makes redo start afresh.
    if (s.before != s.after) {
        done.push_back(std::move(s));
        if (done.size() > max_steps) done.pop_front();
        undone.clear();
    }
    return n;
}

bool undo_step()
{
    if (done.empty()) return false;
    step s = std::move(done.back());
    done.pop_back();
    write_back(s.at, s.before);
    undone.push_back(std::move(s));
    return true;
}

bool redo_step()
{
    if (undone.empty()) return false;
    step s = std::move(undone.back());
    undone.pop_back();
    write_back(s.at, s.after);
    done.push_back(std::move(s));
    return true;
}

std::size_t undo_count() { return done.size(); }
std::size_t redo_count() { return undone.size(); }

std::uint8_t loaded_byte(std::int64_t n)
{
    if (n < 0 || n >= static_cast<std::int64_t>(fbuffer.size())) return 0;
    return as_loaded.at(static_cast<std::size_t>(n));
}

bool changed_since_load(std::int64_t n) { return loaded_byte(n) != rom_byte(n); }

std::vector<std::uint8_t> loaded_image()
{
    std::vector<std::uint8_t> out(fbuffer.begin(), fbuffer.end());
    for (std::size_t index = 0; index < as_loaded.pages.size(); ++index) {
        if (!as_loaded.pages[index]) continue;
        const std::size_t first = index * page_bytes;
        const std::size_t n = std::min(page_bytes, out.size() - first);
        std::copy_n(as_loaded.pages[index]->begin(), n, out.begin() + static_cast<std::ptrdiff_t>(first));
    }
    return out;
}

bool changed_since_save(std::int64_t n)
{
    if (n < 0 || n >= static_cast<std::int64_t>(fbuffer.size())) return false;
    return as_saved.at(static_cast<std::size_t>(n)) != fbuffer[static_cast<std::size_t>(n)];
}

std::size_t bytes_changed() { return differing; }

void image_saved()
{
    as_saved.reset();
    differing = 0;
}

std::uint8_t header_byte(int offset) { return rom_byte(static_cast<std::int64_t>(base) + offset); }

std::uint16_t header_word(int offset)
{
    return static_cast<std::uint16_t>(header_byte(offset) | header_byte(offset + 1) << 8);
}
