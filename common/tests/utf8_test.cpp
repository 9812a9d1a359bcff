/*
 * Runs valid and ill-formed byte strings through the lossy copy, the single-step decoder and the
 * counter. The decoder is driven as a caller would, each length moving the position on, and the
 * counter must agree with the number of steps.
 */
#include "corvina/utf8.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace corvina {
namespace {

using namespace std::string_view_literals;

TEST(Utf8Lossy, LeavesValidTextAlone) {
    // Holds sequences of one to four bytes, with U+10FFFF, the highest code point, and U+E000, the
    // first after the surrogates.
    const std::string_view valid = "ascii \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\xA6 \xF4\x8F\xBF\xBF \xEE\x80\x80";
    EXPECT_EQ(utf8_lossy(valid), valid);
    EXPECT_EQ(utf8_lossy("\xC3\xA9\xA9"sv), "\xC3\xA9\xEF\xBF\xBD");
}

// Each case: the bytes, then the code points a reader sees (U+FFFD for each maximal ill-formed subpart).
TEST(Utf8Decode, ReadsCodePointsAndReplacesIllFormedSubparts) {
    // In the bytes E0 80 AF, 80 is below the A0 that E0 requires, so E0 is replaced alone; 80 and
    // AF can lead nothing and are replaced one by one.
    const std::pair<std::string_view, std::vector<char32_t>> cases[] = {
        {"", {}},
        {"a\0b"sv, {'a', 0, 'b'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x90\xA6", {0x1F426}},
        {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"\x80" "a", {0xFFFD, 'a'}},
        {"\xC3(", {0xFFFD, '('}},
        {"\xE2\x82", {0xFFFD}},                              // truncated at the end: one replacement
        {"\xF0\x9F\x98x", {0xFFFD, 'x'}},
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},                      // overlong "/"
        {"\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},          // overlong, three bytes
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},          // a surrogate
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // above U+10FFFF
        {"\xF5\xFF", {0xFFFD, 0xFFFD}},
    };
    for (const auto& [bytes, expected] : cases) {
        std::vector<char32_t> read;
        for (std::size_t position = 0; position < bytes.size();) {
            const auto sequence = decode_utf8_at(bytes, position);
            // This holds because no case contains a well-formed U+FFFD.
            EXPECT_EQ(sequence.well_formed, sequence.code_point != replacement_character);
            read.push_back(sequence.code_point);
            position += sequence.length;
        }
        EXPECT_EQ(read, expected) << testing::PrintToString(bytes);
        EXPECT_EQ(utf8_length(bytes), expected.size()) << testing::PrintToString(bytes);
    }
}

} // namespace
} // namespace corvina
