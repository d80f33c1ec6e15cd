#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace testenv {

// A parameterised case's name for GoogleTest and ctest, made from the case's printed form (its
// PrintTo): letters and digits stay, a minus sign before a number reads "minus", and every other run
// of characters becomes one underscore. "crop -1,10 - 100,100" is "crop_minus1_10_100_100".
inline std::string caseIdentifier(const std::string& text)
{
    std::string name;
    bool gap = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool afterWord = i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1]));
        if (c == '-' && !afterWord && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            if (!name.empty()) name += '_';
            name += "minus";
            gap = false;
        } else if (std::isalnum(c)) {
            if (gap && !name.empty()) name += '_';
            name += static_cast<char>(c);
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

// The name generator of a parameterised suite whose parameter prints itself readably and uniquely:
// INSTANTIATE_TEST_SUITE_P(Prefix, Suite, values, testenv::PrintedCaseName()).
struct PrintedCaseName {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& info) const
    {
        return caseIdentifier(::testing::PrintToString(info.param));
    }
};

} // namespace testenv
