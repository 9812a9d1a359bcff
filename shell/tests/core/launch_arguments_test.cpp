/*
 * Checks how command-line arguments turn into one of three outcomes: open a window with or without
 * a file, show the usage text, or report a usage error. A table runs each argument list through
 * the reader, and two helpers compare the outcomes and print them when they differ.
 */
#include "core/launch_arguments.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace corvina {
namespace {

struct Case {
    std::vector<const char*> arguments;
    LaunchArguments expected;
};

// Comparing the indexes first guarantees that the right side holds the same alternative, without
// which std::get would throw. The usage outcome carries no data, so an equal index is enough for
// it.
bool same(const LaunchArguments& left, const LaunchArguments& right) {
    if (left.index() != right.index()) return false;
    if (const auto* open = std::get_if<OpenWindow>(&left)) return open->file == std::get<OpenWindow>(right).file;
    if (const auto* error = std::get_if<UsageError>(&left)) {
        return error->message == std::get<UsageError>(right).message;
    }
    return true;
}

std::string shown(const LaunchArguments& launch) {
    if (const auto* open = std::get_if<OpenWindow>(&launch)) return "open " + open->file.value_or("(no file)");
    if (const auto* error = std::get_if<UsageError>(&launch)) return "error " + error->message;
    return "usage";
}

// The first "--" ends the options and is dropped; what follows is a file name, so "--", "--" opens
// a file called "--". Before it, a help option wins even after a file name, and any other argument
// that starts with "-" is an unknown option, a lone "-" included.
TEST(LaunchArguments, FollowTheArgumentRule) {
    const Case cases[] = {
        {{}, OpenWindow{}},
        {{"voice.wav"}, OpenWindow{"voice.wav"}},
        {{"/home/me/My Voice.ogg"}, OpenWindow{"/home/me/My Voice.ogg"}},
        {{"--", "-take 2.wav"}, OpenWindow{"-take 2.wav"}},
        {{"--", "--"}, OpenWindow{"--"}},
        {{"voice.wav", "--"}, OpenWindow{"voice.wav"}},
        {{"--help"}, ShowUsage{}},
        {{"-h"}, ShowUsage{}},
        {{"voice.wav", "--help"}, ShowUsage{}},
        {{"--", "--help"}, OpenWindow{"--help"}},
        {{"--display=:1"}, UsageError{"unknown option --display=:1"}},
        {{"--gapplication-service"}, UsageError{"unknown option --gapplication-service"}},
        {{"-"}, UsageError{"unknown option -"}},
        {{"-take 2.wav"}, UsageError{"unknown option -take 2.wav"}},
        {{"a.wav", "b.wav"}, UsageError{"only one file can be opened at a time"}},
        {{""}, UsageError{"an empty argument names no file"}},
        {{"--", ""}, UsageError{"an empty argument names no file"}},
    };
    for (const auto& [arguments, expected] : cases) {
        const auto actual = read_launch_arguments(arguments);
        EXPECT_TRUE(same(actual, expected)) << testing::PrintToString(arguments) << " gave " << shown(actual)
                                            << ", expected " << shown(expected);
    }
}

} // namespace
} // namespace corvina
