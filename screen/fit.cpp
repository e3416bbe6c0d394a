#include "screen/fit.h"

#include <algorithm>

std::string shorten_middle(const std::string& name, int cells)
{
    if (cells <= 0) return {};
    const auto room_all = static_cast<std::size_t>(cells);
    if (name.size() <= room_all) return name;
    // Too narrow for a start, a '~' and an end to mean anything.
    if (cells < 4) return name.substr(0, room_all);

    const std::size_t budget = room_all - 1;   // the '~' takes a cell
    std::string ext;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && name.size() - dot <= budget / 2) ext = name.substr(dot);
    const std::size_t stem = name.size() - ext.size();
    const std::size_t room = budget - ext.size();
    // A third of the room for the end of the stem, where region and revision marks stand, and
    // at least four characters of it while the start keeps as many.
    const std::size_t tail = std::max(room / 3, std::min<std::size_t>(4, room / 2));
    const std::size_t head = room - tail;
    return name.substr(0, head) + '~' + name.substr(stem - tail, tail) + ext;
}

std::vector<std::string> wrap_words(const std::vector<std::string>& words, int width)
{
    std::vector<std::string> rows;
    if (width <= 0) return rows;
    const auto w = static_cast<std::size_t>(width);
    std::string row;
    for (std::string word : words) {
        if (!row.empty() && row.size() + 1 + word.size() <= w) {
            row += ' ' + word;
            continue;
        }
        if (!row.empty()) rows.push_back(row);
        while (word.size() > w) {
            rows.push_back(word.substr(0, w));
            word.erase(0, w);
        }
        row = word;
    }
    if (!row.empty()) rows.push_back(row);
    return rows;
}

std::vector<std::string> words_of(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t k = 0;
    while (k < text.size()) {
        const std::size_t end = std::min(text.find(' ', k), text.size());
        if (end > k) words.push_back(text.substr(k, end - k));
        k = end + 1;
    }
    return words;
}
