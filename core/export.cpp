/*
 * Turns the global instruction table, from oldbase on, into ca65 source text. export_source first
 * decodes the table entries into rows, then names instruction starts, and only then writes text,
 * because a branch may point forward to a label defined further down. The table, the width
 * settings and the mapping come from shared globals, so the table has to be built before the call.
 * Where no label would reproduce an instruction's bytes, its operand is written as a number or as
 * a distance from "*".
 */
#include "core/export.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/image.h"
#include "core/labels.h"
#include "core/listing.h"
#include "core/notes.h"
#include "core/opcodes.h"

namespace {

// Changes A to Z only, so the result does not depend on the locale as tolower's would.
std::string lower(const char* s)
{
    std::string out = s;
    for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

// The words that ca65 reads as something else than a label: the mnemonics (and the aliases it
// knows) and the register names.
bool reserved(const std::string& lowered)
{
    // Built on the first call and then kept, so op_code must hold its mnemonics by that time.
    static const std::set<std::string> words = [] {
        std::set<std::string> w = {"a", "x", "y", "s", "z", "f", "jml", "jsl", "bge", "blt", "cpa", "dea", "ina",
                                   "swa", "tad", "tas", "tda", "tsa", "wdm", "rts", "rtl"};
        for (const opcodes& o : op_code) w.insert(lower(o.op_name));
        return w;
    }();
    return words.count(lowered) != 0;
}

// The widths stay beside the decoded instruction because the later writing pass compares them from
// row to row.
struct row {
    std::int64_t at;
    decoded d;
    widths w;
};

}  // namespace

std::string ca65_name(const std::string& name)
{
    // "main.loop" becomes main_loop, "2nd" becomes _2nd, "LDA" becomes _LDA and an empty name
    // becomes a single underscore. Different names can end up equal here; export_source tells them
    // apart again.
    std::string out;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        out += ok ? c : '_';
    }
    if (out.empty() || (out[0] >= '0' && out[0] <= '9') || reserved(lower(out.c_str()))) out = "_" + out;
    return out;
}

source_export export_source(const std::string& title)
{
    source_export result;
    if (oldbase < 0) return result;
    // The rows of the table, decoded with the widths the table used.
    std::vector<row> rows;
    rows.reserve(static_cast<std::size_t>(opsize_count));
    std::int64_t at = oldbase;
    // Serves every row when p_follow is off; otherwise each row asks widths_at for its own.
    const widths fixed{static_cast<std::uint8_t>(p_m != 0), static_cast<std::uint8_t>(p_x != 0), false};
    for (int k = 0; k < opsize_count; ++k) {
        const widths w = p_follow ? widths_at(k) : fixed;
        rows.push_back({at, decode(at, w.m, w.x), w});
        at += opsize[k];
    }
    const std::int64_t table_end = at;
    // Bytes the table does not cover: what lies after it when it stopped at the image's end.
    const std::int64_t end = opsize_count < opsize_filled ? std::max(table_end, image_end()) : table_end;

    // Labels at instruction starts: a name from the labels, or a generated one for a target.
    std::unordered_map<std::int64_t, std::string> names;
    std::set<std::string> taken;
    // The first name given to an offset stays. Names that become equal once cleaned are numbered:
    // if "a.b" took a_b, a later "a@b" at another offset becomes a_b_2.
    auto give = [&](std::int64_t offset, std::string name) {
        if (names.count(offset)) return;
        const std::string stem = ca65_name(name);
        name = stem;
        for (int n = 2; taken.count(name); ++n) name = stem + "_" + std::to_string(n);
        taken.insert(name);
        names[offset] = name;
    };
    // A label can be defined only where a source line begins, so a target inside another
    // instruction's bytes gets no name.
    std::set<std::int64_t> starts;
    for (const row& r : rows) starts.insert(r.at);
    // Known labels come before the generated ones, since give keeps whichever name arrives first.
    for (const row& r : rows) {
        if (const label* l = label_at_offset(r.at)) give(r.at, l->name);
    }
    for (const row& r : rows) {
        if (!r.d.has_target) continue;
        std::int64_t offset = 0;
        std::uint8_t mirror = 0;
        if (!rom_target(r.d.target, offset, mirror) || !starts.count(offset)) continue;
        // The name comes from the offset's own console address, not from the target as written, so
        // jumps through different mirrors of one byte share a label.
        const std::uint32_t pc = console_address(offset);
        give(offset, "L_" + hex(pc >> 16, 2) + "_" + hex(pc & 0xFFFF, 4));
    }
    // A label serves as an operand only where its value gives the instruction's own bytes.
    auto target_name = [&](const row& r, bool whole_address) -> const std::string* {
        std::int64_t offset = 0;
        std::uint8_t mirror = 0;
        if (!r.d.has_target || !rom_target(r.d.target, offset, mirror)) return nullptr;
        const auto it = names.find(offset);
        if (it == names.end()) return nullptr;
        const std::uint32_t pc = console_address(offset);
        // If a JSL goes to $808000 but the label's address is $008000, the bank byte would change,
        // so the number is kept. Operands without a bank compare the low 16 bits only.
        const bool same = whole_address ? pc == r.d.target : (pc & 0xFFFF) == (r.d.target & 0xFFFF);
        return same ? &it->second : nullptr;
    };

    std::string& out = result.text;
    out += "; " + title + "\n";
    out += "; ca65 source written by kevo: " + std::to_string(rows.size()) + " instructions from file offset " +
           std::to_string(oldbase) + "\n";
    // With .smart off, ca65 does not follow REP and SEP by itself; the .a8/.a16/.i8/.i16 lines
    // written below alone set the widths.
    out += ".p816\n.smart -\n.segment \"CODE\"\n";
    result.origin = console_address(oldbase);
    result.instructions = static_cast<int>(rows.size());
    result.bytes = end - oldbase;

    // No console address equals -1, so the first row is sure to get its .org.
    std::int64_t next_pc = -1;
    widths said{2, 2, false};   // nothing said yet
    for (const row& r : rows) {
        const std::uint32_t pc = console_address(r.at);
        if (static_cast<std::int64_t>(pc) != next_pc) out += ".org $" + hex(pc, 6) + "\n";
        // After a one-byte instruction at $00FFFF this is $010000; if the next row is seen at
        // $018000, the two differ and an .org is written.
        next_pc = (pc + static_cast<std::uint32_t>(r.d.length)) & 0xFFFFFF;
        if (r.w.m != said.m) out += r.w.m ? ".a16\n" : ".a8\n";
        if (r.w.x != said.x) out += r.w.x ? ".i16\n" : ".i8\n";
        said = r.w;
        const auto own = names.find(r.at);
        if (own != names.end()) out += own->second + ":\n";

        const decoded& d = r.d;
        const std::uint8_t op = d.opcode;
        const opcodes& e = op_code[op];
        const operand_form& form = operand_forms[e.op_type];
        std::string line = "    " + lower(e.op_name) + " ";
        // "*" is the start of the instruction, while a displacement counts from its end, hence the
        // added size. A two-byte branch with displacement -4 gives *-2, and one with -2 gives *+0.
        auto relative = [&](int size, std::int32_t displacement) {
            if (const std::string* n = target_name(r, false)) return *n;
            const std::int32_t from_start = size + displacement;
            return std::string("*") + (from_start < 0 ? "-" : "+") + std::to_string(std::abs(from_start));
        };
        // These opcodes are spelled out by number; the others follow the operand form of their
        // addressing mode.
        switch (op) {
        case 0x42: line = "    wdm $" + hex(d.value, 2); break;
        case 0x00: line = "    brk $" + hex(d.value, 2); break;
        case 0x02: line = "    cop $" + hex(d.value, 2); break;
        case 0xF4: line += "$" + hex(d.value, 4); break;
        case 0xD4: line += "($" + hex(d.value, 2) + ")"; break;
        case 0xDC: line = "    jml [$" + hex(d.value, 4) + "]"; break;   // JMP [a], filed as (a)
        case 0x62: line += relative(3, static_cast<std::int16_t>(d.value)); break;
        // The value is little-endian with the destination in its low byte: bytes 54 7F 7E give
        // $7E7F and are written as #$7E,#$7F.
        case 0x44: case 0x54:   // the source bank first, as the text shows it
            line += "#$" + hex(d.value >> 8, 2) + ",#$" + hex(d.value & 0xFF, 2);
            break;
        default:
            switch (form.kind) {
            case operand_kind::none:
                line += form.before;
                break;
            case operand_kind::immediate:
                // ca65 sizes an immediate by the current .a and .i state and not by its digits, so
                // the width lines above must agree with d.wide.
                line += "#$" + hex(d.value, d.wide ? 4 : 2);
                break;
            case operand_kind::branch:
                line += relative(2, static_cast<std::int8_t>(d.value));
                break;
            case operand_kind::displacement:
                line += relative(3, static_cast<std::int16_t>(d.value));
                break;
            case operand_kind::byte:
            case operand_kind::word:
            case operand_kind::longword: {
                const int digits = operand_digits(form.kind);
                std::string value = "$" + hex(d.value, digits);
                if (op == 0x4C || op == 0x20) {
                    // Labels carry their bank after a 24-bit .org, and a two-byte operand has no
                    // room for it, so .loword cuts it off.
                    if (const std::string* n = target_name(r, false)) value = ".loword(" + *n + ")";
                } else if (op == 0x5C || op == 0x22) {
                    if (const std::string* n = target_name(r, true)) value = *n;
                }
                line += std::string(form.before) + value + form.after;
                break;
            }
            case operand_kind::banks:
                break;   // the block moves above
            }
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }

    if (end > table_end) {
        // next_pc still holds the end of the last instruction, so an .org appears only if the
        // remaining bytes do not follow on from it.
        const std::uint32_t pc = console_address(table_end);
        if (static_cast<std::int64_t>(pc) != next_pc) out += ".org $" + hex(pc, 6) + "\n";
        // Sixteen bytes a line: 20 remaining bytes give one line of 16 and one of 4.
        for (std::int64_t b = table_end; b < end; b += 16) {
            out += "    .byte ";
            for (std::int64_t k = b; k < std::min(end, b + 16); ++k)
                out += (k > b ? ",$" : "$") + hex(rom_byte(k), 2);
            out += "\n";
        }
    }
    return result;
}
