/*
 * Checks how version texts are parsed and what the assembled application context contains. The
 * parser test runs once for each row of a table of accepted and rejected texts. The context test
 * assembles the real context once and compares it with the built-in configuration, the version
 * macros of the build, the start page and the icon size.
 */
#include "core/app_context.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

namespace {

// `version` is compared only when `valid` is true, so rejected rows leave it empty.
struct VersionCase {
    std::string_view text;
    bool valid;
    corvina::Version version;
};

// Names the case by its text in test listings.
void PrintTo(const VersionCase& version_case, std::ostream* out) {
    *out << '"' << version_case.text << '"';
}

class ParseVersion : public testing::TestWithParam<VersionCase> {};

TEST_P(ParseVersion, AcceptsOnlyMajorMinorPatch) {
    const auto& expected = GetParam();
    auto parsed = corvina::parse_version(expected.text);
    // This has to be an ASSERT: the lines below take error() or value() according to `valid`, and
    // each exists only in the matching outcome.
    ASSERT_EQ(parsed.has_value(), expected.valid) << expected.text;
    if (!expected.valid) {
        // The message has to quote the rejected text, so that its reader can tell which version
        // was wrong.
        EXPECT_NE(parsed.error().find(expected.text), std::string::npos) << parsed.error();
        return;
    }
    EXPECT_EQ(parsed.value().major, expected.version.major);
    EXPECT_EQ(parsed.value().minor, expected.version.minor);
    EXPECT_EQ(parsed.value().patch, expected.version.patch);
}

// The rejected rows cover a wrong number of parts, a leading zero, an empty part, characters that
// are not digits, a trailing space and a number beyond the 32-bit maximum of 4294967295.
INSTANTIATE_TEST_SUITE_P(Texts, ParseVersion,
                         testing::Values(VersionCase{"0.2.0", true, {0, 2, 0}},
                                         VersionCase{"10.20.30", true, {10, 20, 30}},
                                         VersionCase{"1.2", false, {}}, VersionCase{"1.2.3.4", false, {}},
                                         VersionCase{"01.2.3", false, {}}, VersionCase{"1..3", false, {}},
                                         VersionCase{"1.2.x", false, {}}, VersionCase{"1.2.-3", false, {}},
                                         VersionCase{"1.2.3 ", false, {}}, VersionCase{"", false, {}},
                                         VersionCase{"99999999999.0.0", false, {}}));

TEST(AssembleAppContext, CarriesTheBuiltInConfigurationPagesAndIcon) {
    auto context = corvina::assemble_app_context();
    ASSERT_TRUE(context.has_value()) << context.error();
    const auto& assembled = context.value();
    EXPECT_EQ(assembled.config.identifier, corvina::app_config.identifier);
    EXPECT_EQ(assembled.config.main_window.label, "main");
    EXPECT_EQ(assembled.version.major, unsigned{CORVINA_PROJECT_VERSION_MAJOR});
    EXPECT_EQ(assembled.version.minor, unsigned{CORVINA_PROJECT_VERSION_MINOR});
    EXPECT_EQ(assembled.version.patch, unsigned{CORVINA_PROJECT_VERSION_PATCH});
    auto index = assembled.pages.lookup("index.html");
    // Stops here when the page is missing, because the next line dereferences the result.
    ASSERT_TRUE(index.has_value());
    EXPECT_TRUE(index->starts_with("<!DOCTYPE html>"));
    // 32 by 32 pixels of four bytes each, 4096 bytes in all.
    EXPECT_EQ(assembled.window_icon.size(), 32u * 32u * 4u);
}

} // namespace
