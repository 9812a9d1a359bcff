#pragma once
// What a start of corvina-ui is asked to do by its command line: show the window, or open one audio file in it.
// GTK reads none of these arguments: its own options (such as --display) are not accepted here either.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace corvina {

inline constexpr std::string_view launch_usage =
    "Usage: corvina-ui [FILE]\n"
    "Opens Corvina's window, or brings the running one to the front, and loads FILE (an audio recording) as\n"
    "the reference voice, as if it had been dropped on the window. Use -- before a FILE that begins with -.\n";

// Exit status of a start whose command line is refused, as usual for command-line usage errors.
inline constexpr int usage_exit_status = 2;

struct OpenWindow {
    std::optional<std::string> file;  // as given: a relative path is resolved by the platform, where it runs
};
struct ShowUsage {};
struct UsageError {
    std::string message;  // one line without the program's name, such as "unknown option --x"
};

using LaunchArguments = std::variant<OpenWindow, ShowUsage, UsageError>;

// Reads the arguments after the program's name. An argument that begins with "-" is an option until "--";
// the only option is --help (or -h). At most one FILE, which must not be empty.
LaunchArguments read_launch_arguments(std::span<const char* const> arguments);

// The window request of a command line. Answers the others itself and ends the process: --help prints the
// usage to standard output (status 0); a refused command line prints its error and the usage to standard
// error (usage_exit_status).
OpenWindow window_request_or_exit(std::span<const char* const> arguments);

} // namespace corvina
