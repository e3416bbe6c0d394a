// libFuzzer target: arbitrary symbol files of every format. The files come from outside, so no
// text may crash the parsers, the index or the look-ups, and what is written back from the
// labels read must read back to as many labels.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/image.h"
#include "core/labels.h"

namespace {

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    static bool ready = false;
    if (!ready) {
        install_image(std::vector<std::uint8_t>(0x10000, 0xEA));
        ready = true;
    }
    sendmode = data[0] & 1;
    const auto format = static_cast<symbol_format>((data[0] >> 1) % 4);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    clear_labels();
    const label_import got = parse_labels(text, format, 0, labels);
    check(got.labels == labels.size() && labels.size() <= max_labels);
    for (std::uint32_t a = 0; a < 0x1000000; a += 0x10101) label_at(a);
    for (const label& l : labels) check(!l.name.empty());

    // Written back in a format that holds every kind, the labels read back without a bad line,
    // and no more of them than there were: one without a place under the layout is not written.
    if (format != symbol_format::dbg) {
        const std::string again = write_labels(symbol_format::mlb, 0);
        const std::size_t before = labels.size();
        clear_labels();
        const label_import back = parse_labels(again, symbol_format::mlb, 0, labels);
        check(back.skipped == 0 && back.labels <= before);
    }
    return 0;
}
