/*
 * Reads label files of several formats into one list, finds the label for an address or ROM
 * offset, and writes the list out again. The readers append through a shared reader that counts
 * what was taken and what was skipped. For lookups each label is reduced to a key, made of a
 * memory space and an offset, so that mirrored addresses and labels of different kinds meet at the
 * same byte. The sorted index of those keys is built at the first lookup and again after the
 * labels or the mapping change, so code that changes the list has to mark the index as stale.
 */
#include "core/labels.h"

#include <algorithm>
#include <cstdio>

#include "core/image.h"
#include "core/notes.h"

// Lookups return pointers into this vector, so they hold only until a label is added or removed.
std::vector<label> labels;
std::vector<label_file> label_files;
std::size_t labels_skipped = 0;

namespace {

// ==== Reading text ====

// Splits `text` into lines (LF or CRLF); calls `line` for each.
template <typename F>
void for_lines(std::string_view text, F&& line)
{
    // A last line without a line end is still passed on, a line end at the very end adds no empty
    // line, and empty text makes no call.
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(at, end - at);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        line(l);
        at = end + 1;
    }
}

// The result is a view into the same text, so it must not outlive it.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

int hex_value(char c)
{
    // Hand-written so that one call gives both the test and the value; -1 marks a character that
    // is no hex digit.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The whole of `s` as a hexadecimal number of 1 to 8 digits.
bool parse_hex(std::string_view s, std::uint32_t& out)
{
    // Eight digits fill exactly 32 bits, so the shifts below cannot lose any. `out` is left alone
    // on failure.
    if (s.empty() || s.size() > 8) return false;
    std::uint32_t v = 0;
    for (char c : s) {
        const int d = hex_value(c);
        if (d < 0) return false;
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    out = v;
    return true;
}

// A number as ld65 writes it: 0x-prefixed hexadecimal or decimal.
bool parse_number(std::string_view s, std::uint32_t& out)
{
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return parse_hex(s.substr(2), out);
    // Ten digits at most fit easily in the 64-bit sum; the range check after the loop then refuses
    // values such as 4294967296.
    if (s.empty() || s.size() > 10) return false;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFu) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

// A label name read from a file: printable, without blanks, not too long to be shown.
bool file_name_ok(std::string_view name)
{
    // Looser than valid_label_name: bytes from 0x80 up pass, as do signs such as '+' or '$', so
    // imported names may hold characters that a name typed to that rule may not.
    if (name.empty() || name.size() > 255) return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    return true;
}

// Carries the target list, the source number and the counts through one import.
struct reader {
    std::vector<label>& out;
    int source;
    label_import result;

    void add(std::string_view name, label_kind kind, std::uint32_t value)
    {
        // The limit is on the whole target list, labels from earlier imports included. Labels
        // beyond it are counted as skipped and the import goes on.
        if (out.size() >= max_labels) {
            ++result.skipped;
            return;
        }
        out.push_back({std::string(name), kind, value, source});
        ++result.labels;
    }
    void bad() { ++result.skipped; }
};

// "bb:aaaa name" (WLA-DX) or "bbaaaa name" / "00bbaaaa name" (bass, asar, no$sns): a console
// address and a name.
bool address_and_name(std::string_view l, std::uint32_t& address, std::string_view& name)
{
    // The first blank ends the address. "01:8000 main ; entry" gives $018000 and "main".
    const std::size_t gap = l.find_first_of(" \t");
    if (gap == std::string_view::npos) return false;
    std::string_view number = l.substr(0, gap);
    name = trim(l.substr(gap));
    const std::size_t colon = number.find(':');
    std::uint32_t v = 0;
    if (colon != std::string_view::npos) {
        // The two halves are checked apart, since a bank above $FF or an address above $FFFF would
        // spill into other bits when joined.
        std::uint32_t bank = 0, a = 0;
        if (!parse_hex(number.substr(0, colon), bank) || !parse_hex(number.substr(colon + 1), a) || bank > 0xFF ||
            a > 0xFFFF)
            return false;
        v = bank << 16 | a;
    } else {
        // Fewer than six digits would leave the bank unsaid, so "8000 main" is refused. Eight
        // digits pass only if the top two are zeros.
        if (number.size() < 6 || !parse_hex(number, v) || v > 0xFFFFFF) return false;
    }
    // A name may carry a comment behind it.
    const std::size_t comment = name.find(';');
    if (comment != std::string_view::npos) name = trim(name.substr(0, comment));
    address = v;
    // A blank left inside the name makes the line fail here. The outputs may already be set by
    // then, so they count only when the result is true.
    return file_name_ok(name);
}

// Empty lines are caught here, which is why read_sym may look at the first character afterwards.
bool comment_or_blank(std::string_view l) { return l.empty() || l[0] == ';' || l[0] == '#'; }

void read_sym(std::string_view text, reader& r, bool wla)
{
    // A plain file holds labels from its first line, a WLA-DX file only once its [labels] section
    // has begun.
    bool in_labels = !wla;
    for_lines(text, [&](std::string_view raw) {
        const std::string_view l = trim(raw);
        if (comment_or_blank(l)) return;
        if (l.front() == '[') {
            // WLA-DX sections: only [labels] holds labels; [definitions] and the others are skipped.
            in_labels = wla && l == "[labels]";
            return;
        }
        if (!in_labels) return;
        std::uint32_t address = 0;
        std::string_view name;
        if (address_and_name(l, address, name)) r.add(name, label_kind::console, address);
        else r.bad();
    });
}

// Mesen's label files: "Type:address[-end]:name[:comment]".
void read_mlb(std::string_view text, reader& r)
{
    for_lines(text, [&](std::string_view raw) {
        const std::string_view l = trim(raw);
        if (l.empty()) return;
        const std::size_t c1 = l.find(':');
        // Without a first colon there is no second one to look for, so both stay npos and the line
        // is counted as bad.
        const std::size_t c2 = c1 == std::string_view::npos ? c1 : l.find(':', c1 + 1);
        if (c2 == std::string_view::npos) {
            r.bad();
            return;
        }
        const std::string_view type = l.substr(0, c1);
        std::string_view where = l.substr(c1 + 1, c2 - c1 - 1);
        std::string_view name = l.substr(c2 + 1);
        const std::size_t c3 = name.find(':');
        if (c3 != std::string_view::npos) name = name.substr(0, c3);
        if (name.empty()) return;   // a comment without a label
        const std::size_t dash = where.find('-');
        // A range is kept as its first address: "SnesPrgRom:1F0-1FF:Table:note" becomes the ROM
        // label Table at $1F0.
        if (dash != std::string_view::npos) where = where.substr(0, dash);
        std::uint32_t v = 0;
        if (!parse_hex(where, v) || !file_name_ok(name)) {
            r.bad();
            return;
        }
        // The numbers are offsets within each kind of memory and not console addresses, hence the
        // separate label kinds.
        if (type == "SnesPrgRom" || type == "PRG") r.add(name, label_kind::rom, v);
        else if (type == "SnesWorkRam" || type == "WORK") r.add(name, label_kind::ram, v);
        else if (type == "SnesSaveRam" || type == "SAVE") r.add(name, label_kind::sram, v);
        else if (type == "SnesRegister" || type == "REG") r.add(name, label_kind::reg, v);
        else r.bad();   // memory that is not the CPU's (SPC RAM, VRAM ...)
    });
}

// One field of an ld65 debug record: `key=value,` (a quoted value keeps its quotes off).
std::string_view field(std::string_view record, std::string_view key)
{
    std::size_t at = 0;
    while (at < record.size()) {
        std::size_t end = record.find(',', at);
        if (end == std::string_view::npos) end = record.size();
        const std::string_view f = record.substr(at, end - at);
        // The '=' must follow the key at once, so asking for "seg" does not match a longer key
        // that begins the same way.
        if (f.size() > key.size() && f.substr(0, key.size()) == key && f[key.size()] == '=') {
            std::string_view v = f.substr(key.size() + 1);
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            return v;
        }
        at = end + 1;
    }
    // A missing field and an empty one look alike to the caller; parse_number refuses both.
    return {};
}

// ld65's debug file: the segments, then the labels in them. A label in a segment that goes to
// the output file (a ROM segment) has the file offset val - start + ooffs there; others (work
// RAM, zero page) keep their address.
void read_dbg(std::string_view text, reader& r)
{
    struct segment {
        std::uint32_t start = 0, ooffs = 0;
        bool rom = false;
    };
    // Filled in a pass of its own, so a symbol finds its segment wherever the two records stand in
    // the file.
    std::vector<segment> segments;
    for_lines(text, [&](std::string_view l) {
        if (l.substr(0, 4) != "seg\t") return;
        const std::string_view rec = l.substr(4);
        std::uint32_t id = 0, start = 0, ooffs = 0;
        // The id becomes an index into the vector, so its limit also bounds how far a damaged file
        // can make the vector grow.
        if (!parse_number(field(rec, "id"), id) || !parse_number(field(rec, "start"), start) || id > 65535) {
            r.bad();
            return;
        }
        if (segments.size() <= id) segments.resize(id + 1);
        segments[id].start = start;
        // Both an output name and an output offset are needed. Without them the segment's symbols
        // are taken as console addresses.
        segments[id].rom = !field(rec, "oname").empty() && parse_number(field(rec, "ooffs"), ooffs);
        segments[id].ooffs = ooffs;
    });
    for_lines(text, [&](std::string_view l) {
        if (l.substr(0, 4) != "sym\t") return;
        const std::string_view rec = l.substr(4);
        if (field(rec, "type") != "lab") return;   // constants, imports
        const std::string_view name = field(rec, "name");
        std::uint32_t val = 0, seg = 0;
        if (!file_name_ok(name) || !parse_number(field(rec, "val"), val)) {
            r.bad();
            return;
        }
        // With start $8000 and ooffs $10, a label at $8004 lands at ROM offset $14. A symbol
        // without a known ROM segment falls through to the console case.
        if (parse_number(field(rec, "seg"), seg) && seg < segments.size() && segments[seg].rom) {
            const segment& s = segments[seg];
            // The subtraction below is unsigned and would wrap to a huge offset.
            if (val < s.start) {
                r.bad();
                return;
            }
            r.add(name, label_kind::rom, val - s.start + s.ooffs);
        } else if (val <= 0xFFFFFF) {
            r.add(name, label_kind::console, val);
        } else {
            r.bad();
        }
    });
}

// ==== The store ====

// A place in one of the console's spaces: labels of different kinds that name the same byte
// meet at the same key.
enum space : std::uint64_t { space_rom = 0, space_ram = 1, space_sram = 2, space_reg = 3 };

// The space sits above the 32-bit offset, so sorted keys are grouped by space and write_labels can
// get it back with a shift.
std::uint64_t make_key(space s, std::uint32_t v) { return static_cast<std::uint64_t>(s) << 32 | v; }

// The place that the console sees at `address` under the current mapping.
bool console_key(std::uint32_t address, std::uint64_t& key)
{
    // Bit 7 of the bank is ignored in the system test, so banks 80-BF count as mirrors of 00-3F.
    const std::uint32_t bank = address >> 16 & 0xFF, a = address & 0xFFFF;
    const bool system = (bank & 0x7F) < 0x40;
    // This comes before the ROM tests because banks 7E and 7F are work RAM in either mapping.
    // $7F0000 becomes RAM offset $10000.
    if (bank == 0x7E || bank == 0x7F) {
        key = make_key(space_ram, (bank - 0x7E) << 16 | a);
        return true;
    }
    if (system && a < 0x2000) {   // the first 8 KiB of work RAM, mirrored in every system bank
        key = make_key(space_ram, a);
        return true;
    }
    if (system && a < 0x6000) {
        key = make_key(space_reg, a);
        return true;
    }
    if (sendmode == 0) {
        if (a >= 0x8000) {
            // Each bank adds 32 KiB: $018000 and its mirror $818000 both give ROM offset $8000.
            key = make_key(space_rom, (bank & 0x7F) * 0x8000 + (a & 0x7FFF));
            return true;
        }
        if ((bank & 0x7F) >= 0x70) {   // LoROM save RAM: banks 70-7D (and F0-FF), lower halves
            key = make_key(space_sram, ((bank & 0x0F) * 0x8000) + a);
            return true;
        }
        return false;
    }
    if (system) {
        if (a >= 0x8000) {
            // The upper half of a system bank shows the same ROM as the full bank: $008000 and
            // $C08000 both give offset $8000.
            key = make_key(space_rom, (bank & 0x3F) << 16 | a);
            return true;
        }
        if ((bank & 0x7F) >= 0x20 && a >= 0x6000) {   // HiROM save RAM: banks 20-3F, $6000-$7FFF
            key = make_key(space_sram, (bank & 0x0F) * 0x2000 + (a - 0x6000));
            return true;
        }
        return false;
    }
    key = make_key(space_rom, (bank & 0x3F) << 16 | a);   // banks 40-7D, C0-FF: all ROM
    return true;
}

bool label_key(const label& l, std::uint64_t& key)
{
    // Only console labels depend on the mapping and can fail to have a place. The other kinds
    // already name their space.
    switch (l.kind) {
    case label_kind::console: return console_key(l.value, key);
    case label_kind::rom: key = make_key(space_rom, l.value); return true;
    case label_kind::ram: key = make_key(space_ram, l.value); return true;
    case label_kind::sram: key = make_key(space_sram, l.value); return true;
    case label_kind::reg: key = make_key(space_reg, l.value & 0xFFFF); return true;
    }
    return false;
}

// Keys and label indexes, sorted by key, the user's labels first; built for one mapping.
struct entry {
    std::uint64_t key;
    // A position and not a pointer, since the vector may move its labels when it grows.
    std::uint32_t index;
};
std::vector<entry> index_entries;
bool index_valid = false;
// The mapping the index was built for; a different sendmode moves console labels to other keys.
std::int32_t index_sendmode = -1;

void build_index()
{
    index_entries.clear();
    index_entries.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        std::uint64_t key = 0;
        // Labels without a place under this mapping stay in the list but cannot be found until a
        // mapping gives them one.
        if (label_key(labels[i], key)) index_entries.push_back({key, static_cast<std::uint32_t>(i)});
    }
    // Among equal keys the user's label comes first. The stable sort keeps the others in list
    // order, so find_key, which takes the first match, answers the same each time.
    std::stable_sort(index_entries.begin(), index_entries.end(), [](const entry& a, const entry& b) {
        if (a.key != b.key) return a.key < b.key;
        return labels[a.index].source < 0 && labels[b.index].source >= 0;
    });
    index_valid = true;
    index_sendmode = sendmode;
}

const label* find_key(std::uint64_t key)
{
    // The one place where the index is brought up to date, so changes need only mark it as stale
    // and a run of them costs one rebuild.
    if (!index_valid || index_sendmode != sendmode) build_index();
    const auto it = std::lower_bound(index_entries.begin(), index_entries.end(), key,
                                     [](const entry& e, std::uint64_t k) { return e.key < k; });
    if (it == index_entries.end() || it->key != key) return nullptr;
    return &labels[it->index];
}

// The console address at which the CPU reads ROM offset `rom`: LoROM's upper bank halves from
// bank 00, HiROM's banks from C0.
std::uint32_t rom_address(std::uint32_t rom)
{
    // LoROM offset $8123 is bank 1, $8000 plus $0123, so $018123. In HiROM, offset $18123 is read
    // at $C18123.
    if (sendmode == 0) return (rom / 0x8000) << 16 | 0x8000 | (rom & 0x7FFF);
    return (0xC0 + (rom >> 16)) << 16 | (rom & 0xFFFF);
}

}  // namespace

symbol_format sym_format(std::string_view text)
{
    bool wla = false;
    // One [labels] line anywhere decides it, so the whole text is looked through before any label
    // is read.
    for_lines(text, [&](std::string_view l) { wla = wla || trim(l) == "[labels]"; });
    return wla ? symbol_format::wla : symbol_format::plain;
}

label_import parse_labels(std::string_view text, symbol_format format, int source, std::vector<label>& out)
{
    // Labels are appended to what `out` already holds, and lines refused do not stop the import;
    // the result tells how many there were.
    reader r{out, source, {}};
    switch (format) {
    case symbol_format::wla: read_sym(text, r, true); break;
    case symbol_format::plain: read_sym(text, r, false); break;
    case symbol_format::mlb: read_mlb(text, r); break;
    case symbol_format::dbg: read_dbg(text, r); break;
    }
    // Done whichever list was filled, since `out` may be the global one.
    index_valid = false;
    return r.result;
}

void clear_labels()
{
    labels.clear();
    label_files.clear();
    labels_skipped = 0;
    index_valid = false;
}

// To be called after changing `labels` directly; otherwise old positions in the index could name
// the wrong label or lie past the end.
void labels_changed() { index_valid = false; }

const label* label_at(std::uint32_t address)
{
    std::uint64_t key = 0;
    // With no labels there is nothing to find, and an address that belongs to no known space has
    // no key to look up.
    if (labels.empty() || !console_key(address, key)) return nullptr;
    return find_key(key);
}

const label* label_at_rom(std::uint32_t rom_offset)
{
    if (labels.empty()) return nullptr;
    return find_key(make_key(space_rom, rom_offset));
}

const label* label_at_offset(std::int64_t at)
{
    // The copier header is not part of the ROM, so its bytes have no label; with a 512-byte
    // header, file offset 512 is ROM offset 0.
    if (at < headr || !in_image(at, 1)) return nullptr;
    return label_at_rom(static_cast<std::uint32_t>(at - headr));
}

bool valid_label_name(std::string_view name)
{
    // A leading digit is refused, which keeps a name from looking like a number.
    if (name.empty() || name.size() > 255 || (name[0] >= '0' && name[0] <= '9')) return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '.' || c == '@';
        if (!ok) return false;
    }
    return true;
}

bool name_rom_offset(std::uint32_t rom_offset, const std::string& name)
{
    // Comparing keys also catches console labels that reach this byte through a mirror.
    const std::uint64_t here = make_key(space_rom, rom_offset);
    if (!name.empty()) {
        for (const label& l : labels) {
            std::uint64_t key = 0;
            // A name already used at another place, or by a label with no place at all, is refused
            // before anything is changed. The same name at this place is no conflict.
            if (l.name == name && !(label_key(l, key) && key == here)) return false;
        }
    }
    // The place keeps one label, the new one: every old one goes, also when the name is empty.
    labels.erase(std::remove_if(labels.begin(), labels.end(),
                                [&](const label& l) {
                                    std::uint64_t key = 0;
                                    return label_key(l, key) && key == here;
                                }),
                 labels.end());
    // The source -1 marks it as the user's, which puts it first in lookups and lets write_labels
    // include it for any source.
    if (!name.empty()) labels.push_back({name, label_kind::rom, rom_offset, -1});
    index_valid = false;
    return true;
}

std::string write_labels(symbol_format format, int source)
{
    std::string out;
    if (format == symbol_format::wla) out += "; written by kevo\n[labels]\n";
    else if (format == symbol_format::plain) out += "; written by kevo\n";
    for (const label& l : labels) {
        // Keeps the labels of the requested source and the user's own, which have a negative
        // source; labels from other files are left out.
        if (l.source != source && l.source >= 0) continue;
        if (format == symbol_format::mlb) {
            std::uint64_t key = 0;
            if (!label_key(l, key)) continue;
            // Indexed by the space in the key's upper half, so the order must match the `space`
            // enum.
            static const char* const types[] = {"SnesPrgRom", "SnesWorkRam", "SnesSaveRam", "SnesRegister"};
            out += std::string(types[key >> 32]) + ":" + hex(static_cast<std::uint32_t>(key), 4) + ":" + l.name + "\n";
            continue;
        }
        std::uint32_t address = 0;
        switch (l.kind) {
        case label_kind::console: address = l.value; break;
        case label_kind::rom: address = rom_address(l.value); break;
        // RAM labels hold an offset from the start of work RAM, so offset $10010 is written as
        // $7F0010.
        case label_kind::ram: address = 0x7E0000 + l.value; break;
        case label_kind::reg: address = l.value & 0xFFFF; break;
        case label_kind::sram: continue;   // no console address without the cartridge's map
        }
        if (format == symbol_format::wla)
            out += hex(address >> 16, 2) + ":" + hex(address & 0xFFFF, 4) + " " + l.name + "\n";
        else
            out += hex(address, 8) + " " + l.name + "\n";
    }
    return out;
}
