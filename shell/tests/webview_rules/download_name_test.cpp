/*
 * Checks how a suggested download name becomes the name of a file in the download folder. Two
 * tables cover reducing a path to a plain name and putting a number into a name. The last tests
 * cover the search that joins numbering with a callback telling whether a name is taken.
 */
#include "core/download_name.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <string_view>

namespace {

struct NameCase {
    std::string_view given;
    std::string_view expected;
};

// Names the case by its input in test listings.
void PrintTo(const NameCase& name_case, std::ostream* out) {
    *out << '"' << name_case.given << '"';
}

class PlainFileName : public testing::TestWithParam<NameCase> {};

TEST_P(PlainFileName, KeepsOnlyAFileNameInsideTheFolder) {
    EXPECT_EQ(corvina::plain_file_name(GetParam().given), GetParam().expected) << GetParam().given;
}

// Only what follows the last slash counts. "dir/" leaves nothing and "a/.." leaves "..", neither
// of which can name a file, so both become "download". A backslash is an ordinary character and
// stays.
INSTANTIATE_TEST_SUITE_P(Names, PlainFileName,
                         testing::Values(NameCase{"corvina_hifi.wav", "corvina_hifi.wav"},
                                         NameCase{"../../escape.wav", "escape.wav"},
                                         NameCase{"/etc/passwd", "passwd"}, NameCase{"dir/", "download"},
                                         NameCase{"", "download"}, NameCase{".", "download"},
                                         NameCase{"..", "download"}, NameCase{"a/..", "download"},
                                         NameCase{".hidden", ".hidden"},
                                         NameCase{"back\\slash.wav", "back\\slash.wav"}));

class NumberedFileName : public testing::TestWithParam<NameCase> {};

TEST_P(NumberedFileName, PutsTheNumberBeforeTheExtension) {
    EXPECT_EQ(corvina::numbered_file_name(GetParam().given, 1), GetParam().expected) << GetParam().given;
}

// The number goes before the last dot, so "archive.tar.gz" keeps only ".gz" behind it. A leading
// dot does not begin an extension, and in "trailing." the extension is the dot alone.
INSTANTIATE_TEST_SUITE_P(Names, NumberedFileName,
                         testing::Values(NameCase{"corvina_hifi.wav", "corvina_hifi (1).wav"},
                                         NameCase{"archive.tar.gz", "archive.tar (1).gz"},
                                         NameCase{"README", "README (1)"}, NameCase{".hidden", ".hidden (1)"},
                                         NameCase{"trailing.", "trailing (1)."}));

TEST(FirstFreeFileName, TakesTheNameItselfWhenFree) {
    auto name = corvina::first_free_file_name("corvina_hifi.wav", [](const std::string&) { return false; });
    EXPECT_EQ(name, "corvina_hifi.wav");
}

TEST(FirstFreeFileName, CountsUpPastEveryTakenName) {
    // The name itself and the numbers 1 and 2 are taken, so the search must stop at 3.
    const std::set<std::string> taken{"corvina_hifi.wav", "corvina_hifi (1).wav", "corvina_hifi (2).wav"};
    auto name = corvina::first_free_file_name("corvina_hifi.wav",
                                              [&taken](const std::string& candidate) { return taken.contains(candidate); });
    EXPECT_EQ(name, "corvina_hifi (3).wav");
}

TEST(FirstFreeFileName, GivesUpInsteadOfSearchingForever) {
    unsigned asked = 0;
    // Every candidate is reported as taken, so the search can end only at its own limit; the
    // counter shows where that limit lies.
    auto name = corvina::first_free_file_name("x.wav", [&asked](const std::string&) {
        ++asked;
        return true;
    });
    EXPECT_EQ(name, std::nullopt);
    EXPECT_EQ(asked, 10000u);  // the name itself and the numbers 1 to 9999
}

} // namespace
