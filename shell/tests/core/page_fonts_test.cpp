/*
 * Tests how the page's leading font families that a desktop lacks get aliased to the face the page
 * ends up with. One half feeds invented desktops to `aliases_for_passed_families` through a lookup
 * function, so no installed font matters. The other half reads the real index.html and holds its
 * font list to the same families in the same order, because the aliases are right only while the
 * two agree.
 */
#include "core/page_fonts.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>

namespace corvina {
namespace {

// A desktop's fonts: the face the web engine takes for each family it has.
using Desktop = std::map<std::string, std::string, std::less<>>;

// One desktop and its outcome. `rest_face` is the face for the rest of the list and counts only
// when none of the families is installed; an empty `aliases` means there is nothing to alias or no
// known face to alias to.
struct AliasCase {
    const char* name;
    Desktop installed;
    std::optional<std::string> rest_face;
    std::optional<FontAliases> aliases;
};

class PassedPageFonts : public ::testing::TestWithParam<AliasCase> {};

TEST_P(PassedPageFonts, StandForTheFaceThePageGetsAnyway) {
    const Desktop& installed = GetParam().installed;
    // Desktop's transparent comparator lets `find` take the string_view without building a string.
    const FaceLookup face_for = [&installed](std::string_view family) -> std::optional<std::string> {
        const auto found = installed.find(family);
        if (found == installed.end()) return std::nullopt;
        return found->second;
    };
    EXPECT_EQ(aliases_for_passed_families(page_foreign_font_families, face_for, GetParam().rest_face),
              GetParam().aliases);
}

// The first installed family ends the search. In the last case "-apple-system" is missing and
// "BlinkMacSystemFont" yields "Inter", so only "-apple-system" is aliased, to "Inter"; neither the
// later "Segoe UI" nor "Cantarell" plays a part. The case names become test names, so they must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Desktops, PassedPageFonts,
    ::testing::Values(
        AliasCase{"NoneOfThem", {}, "DejaVu Sans",
                  FontAliases{{"-apple-system", "BlinkMacSystemFont", "Segoe UI"}, "DejaVu Sans"}},
        AliasCase{"NoneOfThemAndTheRestUnknown", {}, std::nullopt, std::nullopt},
        AliasCase{"TheFirst", {{"-apple-system", "SF Pro"}}, "DejaVu Sans", std::nullopt},
        AliasCase{"SegoeUi", {{"Segoe UI", "Segoe UI"}}, std::nullopt,
                  FontAliases{{"-apple-system", "BlinkMacSystemFont"}, "Segoe UI"}},
        AliasCase{"TheSecondUnderAnotherName", {{"BlinkMacSystemFont", "Inter"}, {"Segoe UI", "Segoe UI"}},
                  "Cantarell", FontAliases{{"-apple-system"}, "Inter"}}),
    [](const ::testing::TestParamInfo<AliasCase>& alias_case) { return std::string(alias_case.param.name); });

TEST(PageForeignFontFamilies, BeginThePageStyleSheetsList) {
    std::ifstream page(std::filesystem::path(CORVINA_PAGE_DIR) / "index.html");
    const std::string html(std::istreambuf_iterator<char>(page), {});
    std::smatch list;
    // Captures the value of a font-family declaration that mentions system-ui, up to its
    // semicolon. An unreadable page gives an empty string and fails here. The match points into
    // `html`, which must therefore outlive it.
    ASSERT_TRUE(std::regex_search(html, list, std::regex(R"(font-family:\s*([^;]*system-ui[^;]*);)")));
    std::string expected;
    for (const auto family : page_foreign_font_families) {
        // A family with a space is expected in quotes, as in "Segoe UI"; the others stand bare.
        expected += family.find(' ') == std::string_view::npos ? std::string(family) : '"' + std::string(family) + '"';
        expected += ", ";
    }
    EXPECT_EQ(list[1].str(), expected + "system-ui, sans-serif");
}

} // namespace
} // namespace corvina
