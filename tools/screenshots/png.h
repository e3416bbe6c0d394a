// A small PNG writer for the screenshots: 16-colour indexed images, compressed by zlib, so
// that no image library is needed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace png {

using bytes = std::vector<std::uint8_t>;

// The PNG file of a `width` x `height` image whose pixels are `pixels` (row by row, one
// palette index 0-15 per byte), with `palette` as 0xRRGGBB.
bytes encode(int width, int height, const bytes& pixels, const std::array<std::uint32_t, 16>& palette);

}  // namespace png
