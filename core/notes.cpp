#include "core/notes.h"

#include <cstdio>

#include "core/labels.h"
#include "core/opcodes.h"
#include "core/registers.h"

namespace {

// The I/O area is mapped in the system banks only: $00-$3F and their mirror $80-$BF.
bool system_bank(std::uint32_t bank) { return (bank & 0x7F) <= 0x3F; }


}  // namespace

std::string hex(std::uint32_t value, int digits)
{
    char text[12];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

bool register_name(std::uint32_t address, char* out)
{
    if (!system_bank(address >> 16)) return false;
    const std::uint32_t a = address & 0xFFFF;
    if (a >= 0x4300 && a <= 0x437F) {
        const char* name = dma_registers[a & 0xF];
        if (!name) return false;
        std::snprintf(out, 12, "%s%u", name, (a >> 4) & 7);
        return true;
    }
    for (const hw_register& r : ppu_registers)
        if (r.address == a) {
            std::snprintf(out, 12, "%s", r.name);
            return true;
        }
    return false;
}

std::string address_text(std::uint32_t address)
{
    return hex(address >> 16 & 0xFF, 2) + ":" + hex(address & 0xFFFF, 4);
}

namespace {

// A destination: its label when it has one, else its console address.
std::string place_text(std::uint32_t address)
{
    if (const label* l = label_at(address)) return l->name;
    return address_text(address);
}

// What the operand adds: a destination, a hidden operand, or the name of what it reaches.
std::string operand_note(const decoded& d)
{
    if (d.has_target) return "\x1A " + place_text(d.target);
    const std::uint8_t op = d.opcode;
    switch (op) {
    case 0xF4: return "$" + hex(d.value, 4);                      // PEA pushes the word itself
    case 0xD4: return "(D,$" + hex(d.value, 2) + ")";              // PEI pushes the word at d
    case 0x62: {                                                   // PER: an address near the code
        const std::uint32_t here = console_address(d.at);
        return place_text((here & 0xFF0000u) | ((here + 3 + d.value) & 0xFFFFu));
    }
    case 0x02: case 0x42: return "#$" + hex(d.value, 2);           // COP, WDM: the signature byte
    default: break;
    }
    const std::uint8_t type = op_code[op].op_type;
    char name[12];
    std::uint32_t address = 0;
    switch (type) {
    case mode_absolute: case mode_absolute_x: case mode_absolute_y:
        // The data bank is not known here. Below $8000 every system bank shows the same low RAM,
        // registers and I/O, and code that touches them runs with such a bank; above, code
        // commonly reads the tables of its own bank.
        address = d.value & 0xFFFF;
        if (address >= 0x8000) address |= console_address(d.at) & 0xFF0000u;
        break;
    case mode_long: case mode_long_x:
        address = d.value;
        break;
    default:
        return {};
    }
    // The user's names win over the built-in register names.
    if (const label* l = label_at(address)) return l->name;
    if (register_name(address, name)) return name;
    return {};
}

}  // namespace

std::string instruction_note(const decoded& d)
{
    if (!d.complete) return {};
    std::string note = operand_note(d);
    // The row's own label leads its note.
    if (const label* l = label_at_offset(d.at)) note = l->name + ":" + (note.empty() ? "" : " " + note);
    return note;
}
