// Tells a pass of a polling loop that did something from one that did nothing, so that a back
// end can wait for the next key event instead of spinning. A pass did something when it paused,
// changed a screen cell, or changed an entry of the key-state map (a loop may set an entry to
// act on it in its next pass).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace plat {

class pass_tracker {
public:
    void watch(const std::atomic<std::uint8_t>* map) { map_ = map; }
    void note_pause() { paused_ = true; }

    // Called at the end of a pass; true when the pass left everything as the previous one did.
    // Takes the new snapshot in any case.
    bool idle()
    {
        bool same = !paused_ && std::memcmp(screen_, screen, sizeof screen_) == 0;
        std::memcpy(screen_, screen, sizeof screen_);
        if (map_) {
            for (int i = 0; i < 128; ++i) {
                std::uint8_t v = map_[i].load(std::memory_order_relaxed);
                if (v != keys_[i]) same = false;
                keys_[i] = v;
            }
        }
        paused_ = false;
        return same;
    }

    // After the back end itself changed the map (delivered key bytes), so that its own changes
    // do not count as work of the next pass.
    void resnap_keys()
    {
        if (!map_) return;
        for (int i = 0; i < 128; ++i) keys_[i] = map_[i].load(std::memory_order_relaxed);
    }

private:
    const std::atomic<std::uint8_t>* map_ = nullptr;
    cell screen_[screen_cells] = {};
    std::uint8_t keys_[128] = {};
    bool paused_ = true;
};

}  // namespace plat
