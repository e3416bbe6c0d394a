// Names for the cases of parameterised tests. Without a generator gtest calls a case by its
// index; without PrintTo it prints a parameter as its raw bytes, pointers included. ctest's
// names for the cases carry that print (in place of the index, or after the name), so they
// would change from one build to the next. Each parameter type of our own therefore has a PrintTo
// that describes the case in words, and the case's name is that description in the characters
// gtest accepts.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace case_names {

// `text` as a test name: each run of characters other than ASCII letters and digits becomes
// one underscore, none at either end.
inline std::string identifier(const std::string& text)
{
    std::string out;
    bool gap = false;
    for (unsigned char c : text) {
        if (std::isalnum(c) && c < 0x80) {
            if (gap && !out.empty()) out += '_';
            out += static_cast<char>(c);
            gap = false;
        } else {
            gap = true;
        }
    }
    return out;
}

// Name generator: the case as its PrintTo describes it. A tuple of parameters prints as
// "(first, second)" and so becomes first_second.
struct described {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const
    {
        return identifier(::testing::PrintToString(info.param));
    }
};

}  // namespace case_names
