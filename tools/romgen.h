// Generated sample cartridge images for the tests and the demo directory.
#pragma once

#include <cstdint>
#include <vector>

namespace romgen {
// Filled in with the file menu: LoROM and HiROM images with a valid internal header.
}
