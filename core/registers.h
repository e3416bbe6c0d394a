// The console's memory-mapped registers by their customary names, as the public hardware
// documentation of the PPU, the APU ports, the WRAM port, the joypad ports, the CPU's own
// registers and the eight DMA channels calls them. Banks $00-$3F and $80-$BF map them at
// $2100-$21FF and $4000-$43FF in every cartridge layout.
#pragma once

#include <cstdint>
#include <string_view>

struct hw_register {
    std::uint16_t address;
    const char* name;
};

inline constexpr hw_register ppu_registers[] = {
    {0x2100, "INIDISP"}, {0x2101, "OBSEL"},   {0x2102, "OAMADDL"}, {0x2103, "OAMADDH"},
    {0x2104, "OAMDATA"}, {0x2105, "BGMODE"},  {0x2106, "MOSAIC"},  {0x2107, "BG1SC"},
    {0x2108, "BG2SC"},   {0x2109, "BG3SC"},   {0x210A, "BG4SC"},   {0x210B, "BG12NBA"},
    {0x210C, "BG34NBA"}, {0x210D, "BG1HOFS"}, {0x210E, "BG1VOFS"}, {0x210F, "BG2HOFS"},
    {0x2110, "BG2VOFS"}, {0x2111, "BG3HOFS"}, {0x2112, "BG3VOFS"}, {0x2113, "BG4HOFS"},
    {0x2114, "BG4VOFS"}, {0x2115, "VMAIN"},   {0x2116, "VMADDL"},  {0x2117, "VMADDH"},
    {0x2118, "VMDATAL"}, {0x2119, "VMDATAH"}, {0x211A, "M7SEL"},   {0x211B, "M7A"},
    {0x211C, "M7B"},     {0x211D, "M7C"},     {0x211E, "M7D"},     {0x211F, "M7X"},
    {0x2120, "M7Y"},     {0x2121, "CGADD"},   {0x2122, "CGDATA"},  {0x2123, "W12SEL"},
    {0x2124, "W34SEL"},  {0x2125, "WOBJSEL"}, {0x2126, "WH0"},     {0x2127, "WH1"},
    {0x2128, "WH2"},     {0x2129, "WH3"},     {0x212A, "WBGLOG"},  {0x212B, "WOBJLOG"},
    {0x212C, "TM"},      {0x212D, "TS"},      {0x212E, "TMW"},     {0x212F, "TSW"},
    {0x2130, "CGWSEL"},  {0x2131, "CGADSUB"}, {0x2132, "COLDATA"}, {0x2133, "SETINI"},
    {0x2134, "MPYL"},    {0x2135, "MPYM"},    {0x2136, "MPYH"},    {0x2137, "SLHV"},
    {0x2138, "RDOAM"},   {0x2139, "RDVRAML"}, {0x213A, "RDVRAMH"}, {0x213B, "RDCGRAM"},
    {0x213C, "OPHCT"},   {0x213D, "OPVCT"},   {0x213E, "STAT77"},  {0x213F, "STAT78"},
    {0x2140, "APUIO0"},  {0x2141, "APUIO1"},  {0x2142, "APUIO2"},  {0x2143, "APUIO3"},
    {0x2180, "WMDATA"},  {0x2181, "WMADDL"},  {0x2182, "WMADDM"},  {0x2183, "WMADDH"},
    {0x4016, "JOYSER0"}, {0x4017, "JOYSER1"},
    {0x4200, "NMITIMEN"}, {0x4201, "WRIO"},   {0x4202, "WRMPYA"},  {0x4203, "WRMPYB"},
    {0x4204, "WRDIVL"},  {0x4205, "WRDIVH"},  {0x4206, "WRDIVB"},  {0x4207, "HTIMEL"},
    {0x4208, "HTIMEH"},  {0x4209, "VTIMEL"},  {0x420A, "VTIMEH"},  {0x420B, "MDMAEN"},
    {0x420C, "HDMAEN"},  {0x420D, "MEMSEL"},
    {0x4210, "RDNMI"},   {0x4211, "TIMEUP"},  {0x4212, "HVBJOY"},  {0x4213, "RDIO"},
    {0x4214, "RDDIVL"},  {0x4215, "RDDIVH"},  {0x4216, "RDMPYL"},  {0x4217, "RDMPYH"},
    {0x4218, "JOY1L"},   {0x4219, "JOY1H"},   {0x421A, "JOY2L"},   {0x421B, "JOY2H"},
    {0x421C, "JOY3L"},   {0x421D, "JOY3H"},   {0x421E, "JOY4L"},   {0x421F, "JOY4H"},
};

// The registers of DMA channel n lie at $43n0-$43nF; these are their names without the
// channel's digit, by the low nibble (null where a channel has no register).
inline constexpr const char* dma_registers[16] = {
    "DMAP", "BBAD", "A1TL", "A1TH", "A1B", "DASL", "DASH", "DASB",
    "A2AL", "A2AH", "NLTR", "UNUSED", nullptr, nullptr, nullptr, "UNUSED",
};

constexpr bool registers_sorted()
{
    for (std::size_t i = 1; i < std::size(ppu_registers); ++i)
        if (ppu_registers[i - 1].address >= ppu_registers[i].address) return false;
    return true;
}
static_assert(registers_sorted());
static_assert(std::string_view(ppu_registers[0].name) == "INIDISP");

// The name of the register at `address` (bank and 16-bit address), written into `out` (at least
// 12 bytes); false when no register is there. Only the banks that map the I/O area count.
bool register_name(std::uint32_t address, char* out);
