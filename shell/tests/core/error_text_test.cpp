/*
 * Checks that NUL characters in an error text are replaced by the visible symbol U+2400, and that
 * other text passes unchanged.
 */
#include "core/error_text.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace corvina {
namespace {

using namespace std::string_literals;

TEST(ErrorTextForScript, KeepsEveryCharacterAndShowsEachNul) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Cannot read /x: No such file or directory (os error 2)",
         "Cannot read /x: No such file or directory (os error 2)"},
        {"Cannot read a\0b: file name contained an unexpected NUL byte"s,
         "Cannot read a\xE2\x90\x80" "b: file name contained an unexpected NUL byte"},
        {"\0"s, "\xE2\x90\x80"},
        {"\0\0x\0"s, "\xE2\x90\x80\xE2\x90\x80x\xE2\x90\x80"},
        {"caf\xC3\xA9 \xE2\x90\x80", "caf\xC3\xA9 \xE2\x90\x80"},
    };
    for (const auto& [text, expected] : cases) {
        const std::string shown = error_text_for_script(text);
        EXPECT_EQ(shown, expected);
        // strlen stops at the first NUL, so equal lengths prove that none is left. The four bytes
        // "\0\0x\0" become ten: three symbols of three bytes and the x.
        EXPECT_EQ(std::strlen(shown.c_str()), shown.size()) << "the text would be cut as a C string";
    }
}

} // namespace
} // namespace corvina
