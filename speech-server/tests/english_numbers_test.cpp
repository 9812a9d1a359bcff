/*
 * Checks two conversions against tables: a whole number into words, and a text whose digits become
 * words while the rest stays as written. A failure prints the input of its row.
 */
#include <gtest/gtest.h>

#include "text/english_numbers.hpp"

namespace corvina::speech {
namespace {

struct Case {
    const char* written;
    const char* spoken;
};

TEST(EnglishNumbers, SaysNumbersInWords) {
    // The rows run from 0 to the largest 64-bit value. A group of zeros is left unsaid: 2'000'017
    // has no thousands part.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "zero"}, {7, "seven"}, {13, "thirteen"}, {20, "twenty"}, {21, "twenty one"}, {100, "one hundred"},
        {105, "one hundred five"}, {999, "nine hundred ninety nine"}, {1000, "one thousand"},
        {1905, "one thousand nine hundred five"}, {2'000'017, "two million seventeen"},
        {18'446'744'073'709'551'615u, "eighteen quintillion four hundred forty six quadrillion seven hundred forty four "
                                      "trillion seventy three billion seven hundred nine million five hundred fifty one "
                                      "thousand six hundred fifteen"}};
    for (const auto& [number, words] : cases) EXPECT_EQ(number_in_words(number), words) << number;
}

TEST(EnglishNumbers, SpellsOutTheDigitsOfAText) {
    // Punctuation depends on what surrounds it: the comma in 1,250 groups digits but those in
    // 1,2,3 stay, and the point is spoken in 3.5 but ends the sentence after 5.
    const Case cases[] = {
        {"Go forward 10 meters.", "Go forward ten meters."},
        {"press 1 or 2", "press one or two"},
        {"It costs 1,250 dollars", "It costs one thousand two hundred fifty dollars"},
        {"a 3.5 inch disk", "a three point five inch disk"},
        {"the 3rd time", "the three rd time"},
        {"call 0123456789012345", "call zero one two three four five six seven eight nine zero one two three four five"},
        {"1,2,3", "one,two,three"},
        {"no digits here", "no digits here"},
        {"", ""},
        {"ends with 5.", "ends with five."},
    };
    for (const auto& [written, spoken] : cases) EXPECT_EQ(spell_out_numbers(written), spoken) << written;
}

} // namespace
} // namespace corvina::speech
