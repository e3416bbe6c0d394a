// libFuzzer target: arbitrary terminal input, legacy or kitty protocol, in chunks at arbitrary
// times, through the key decoder and the key router, with passes, pauses and prompts between
// them. The terminal is outside input, so nothing it sends may crash or confuse the program:
//   - the router's bytes form valid set-1 sequences (0xE0 only ever as a prefix);
//   - a key without a character reaches a prompt as 0 followed by a scan code below 0x80;
//   - a timeout always moves the decoder on;
//   - while the key map stays attached, losing the focus leaves no key down in the map once the
//     keys that waited for their passes have had them.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/keydecode.h"

namespace {

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

struct reader {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t take()
    {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
};

// The key-state map as the program keeps it, fed with the router's bytes.
struct key_map {
    std::uint8_t down[128] = {};
    bool prefix = false;
    void feed(std::uint8_t b)
    {
        if (b == 0xE0) {
            prefix = true;
            return;
        }
        if (!(prefix && (b == 0x2A || b == 0xAA))) down[b & 0x7F] = (b & 0x80) ? 0 : 1;
        prefix = false;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    reader r{data, size};
    const std::uint8_t mode = r.take();
    const bool kitty = mode & 1;
    const bool may_detach = mode & 2;

    plat::key_decoder decoder;
    plat::key_router router;
    decoder.set_kitty(kitty);
    router.set_attached(true);
    key_map map;
    std::int64_t now = 0;

    auto drain = [&] {
        plat::key_stroke s;
        while (decoder.take(s)) {
            check(s.ch >= -1 && s.ch <= 255);
            router.stroke(s, now);
        }
        for (std::size_t i = 0; i < router.bytes.size(); ++i) {
            const std::uint8_t b = router.bytes[i];
            // A prefix always has the byte of its key behind it.
            if (b == 0xE0) check(i + 1 < router.bytes.size() && router.bytes[i + 1] != 0xE0);
            map.feed(b);
        }
        router.bytes.clear();
        // A prompt reads what waits: a key without a character is 0, then its scan code.
        int c = 0;
        while (!router.attached() && router.take_char(c)) {
            check(c >= 0 && c <= 255);
            if (c == 0) {
                check(router.take_char(c));
                check(c > 0 && c < 0x80);
            }
        }
    };

    while (r.n > 0) {
        const std::uint8_t op = r.take();
        switch (op % 8) {
        case 0: case 1: case 2: {   // a chunk of terminal bytes
            const std::size_t len = 1 + r.take() % 16;
            for (std::size_t k = 0; k < len && r.n > 0; ++k) decoder.feed(r.take(), now);
            break;
        }
        case 3:   // time passes
            now += r.take();
            decoder.elapse(now);
            break;
        case 4:   // the program's next pass
            router.next_pass(now);
            router.release_due(now);
            break;
        case 5:   // a pause of the program
            router.enter_pause();
            now += r.take() % 200;
            decoder.elapse(now);
            router.release_due(now);
            router.leave_pause();
            break;
        case 6:   // a prompt takes the keys, or gives them back
            if (may_detach) router.set_attached(!router.attached());
            break;
        case 7:   // the decoder's own deadline
            if (const auto due = decoder.deadline()) {
                check(*due >= now - 1000000);
                now = std::max(now, *due);
                decoder.elapse(now);
                check(!decoder.deadline() || *decoder.deadline() > *due);
            }
            break;
        }
        drain();
    }

    // Whatever was typed, focus loss leaves nothing down once the keys that waited have had
    // their passes.
    now += 1000;
    decoder.elapse(now);
    drain();
    router.set_attached(true);
    decoder.feed(reinterpret_cast<const std::uint8_t*>("\x1b[O"), 3, now);
    drain();
    for (std::size_t pass = 0; pass < plat::key_router::max_waiting + 2; ++pass) {
        router.next_pass(now);
        drain();
    }
    check(!router.waiting());
    if (!may_detach)
        for (std::uint8_t v : map.down) check(v == 0);
    return 0;
}
