// The symbol files beside a loaded image: found by its name, read whole, parsed into the labels.
#include <string>
#include <vector>

#include "core/labels.h"
#include "platform/platform.h"
#include "rom/rom.h"

namespace {

// Only ASCII capitals are folded, so the result does not depend on the locale; a path without a
// dot gives an empty extension.
std::string lower_extension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext;
}

std::string base_name(const std::string& path)
{
    std::string dir, base;
    plat::split_path(path, dir, base);
    return base;
}

}  // namespace

// The clearing comes first, even when no companion file turns up.
void load_symbols(const std::string& image)
{
    clear_labels();
    for (const std::string& path : plat::companion_files(image, {"sym", "mlb", "dbg"})) {
        std::vector<std::uint8_t> bytes;
        // An unreadable file gets no entry in label_files, so the indices count just the files
        // read.
        if (!plat::read_whole(path, bytes)) continue;
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const std::string ext = lower_extension(path);
        // The extension decides for mlb and dbg; otherwise sym_format judges by the text.
        const symbol_format format = ext == "mlb" ? symbol_format::mlb
                                     : ext == "dbg" ? symbol_format::dbg
                                                    : sym_format(text);
        // The index this file's entry is about to take: with two files listed, source is 2.
        const int source = static_cast<int>(label_files.size());
        const label_import got = parse_labels(text, format, source, labels);
        label_files.push_back({base_name(path), format});
        labels_skipped += got.skipped;
    }
}
