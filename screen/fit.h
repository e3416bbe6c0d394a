// Text fitted into a number of cells, one byte to a cell: names shortened in the middle, and
// messages broken into rows. The file list, the information panel and the save dialogs all fit
// their names this way, so that a name looks the same wherever it is cut.
#pragma once

#include <string>
#include <vector>

// `name` as it fits in `cells` cells: unchanged when it fits; otherwise its start, a '~', the
// last characters before the extension and the extension, so that ROM names which differ only
// near their end (..._usa.sfc, ..._jpn.sfc, ..._usa.smc) still look different. An extension
// that would take more than half the room counts as part of the name.
std::string shorten_middle(const std::string& name, int cells);

// `words` set into rows of at most `width` cells, one blank between two words of a row. A word
// is never broken unless it is longer than a row by itself; it is then cut where the row ends.
std::vector<std::string> wrap_words(const std::vector<std::string>& words, int width);
// The words of `text`, split at its blanks.
std::vector<std::string> words_of(const std::string& text);
