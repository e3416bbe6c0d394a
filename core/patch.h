// Patches between two images of one size, in the two forms that ROM hacks are shared as.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The IPS format addresses bytes with three-byte offsets: images past 16 MiB need BPS.
constexpr std::size_t ips_limit = 0x1000000;

// IPS: "PATCH", records of a 3-byte offset, a 2-byte size and the data (size 0: a run of one
// byte, a 2-byte length and the byte), "EOF". Records hold at most 65535 bytes, and none starts
// at 0x454F46, whose offset would read as "EOF". Empty for images past ips_limit.
std::vector<std::uint8_t> make_ips(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target);

// BPS version 1: "BPS1", the sizes and the metadata size as variable-length numbers, actions
// (SourceRead for what is the same, TargetRead for new bytes, TargetCopy for runs of a byte),
// then the CRC32 of the source, of the target and of the patch before it.
std::vector<std::uint8_t> make_bps(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target);
