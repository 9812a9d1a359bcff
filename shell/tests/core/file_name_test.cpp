/*
 * Checks which part of a path counts as its file name, and which paths have none.
 */
#include "core/file_name.hpp"

#include <gtest/gtest.h>

namespace corvina {
namespace {

// Trailing slashes and "." parts are passed over before the last part is taken, so "/./x/." gives
// "x". A final ".." gives no name, not the part before it: "a/.." has none. A backslash is an
// ordinary character.
TEST(FileName, FollowsTheFileNameRule) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"/data/voice.wav", "voice.wav"},
        {"voice.wav", "voice.wav"},
        {"/a/b/", "b"},
        {"a//b", "b"},
        {"a/.", "a"},
        {"a/./", "a"},
        {"./x", "x"},
        {".//x", "x"},
        {"/./x/.", "x"},
        {".wav", ".wav"},
        {"...", "..."},
        {"dir\\name.wav", "dir\\name.wav"},
        {"a/b\\c", "b\\c"},
        {"~/voice.wav", "voice.wav"},
        {" voice.wav ", " voice.wav "},
        {"/no/such/dir/cl\xC3\xA9.wav", "cl\xC3\xA9.wav"},
        {"", std::nullopt},
        {"/", std::nullopt},
        {"//", std::nullopt},
        {".", std::nullopt},
        {"./", std::nullopt},
        {"./.", std::nullopt},
        {"/.", std::nullopt},
        {"..", std::nullopt},
        {"a/..", std::nullopt},
        {"a/../", std::nullopt},
        {"/..", std::nullopt},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(file_name_of(path), name) << '"' << path << '"';
}

} // namespace
} // namespace corvina
