/*
 * Sorts the command line into a window request, a usage request or an error without side effects.
 * A wrapper then prints and exits for the last two, so its caller only continues with a window
 * request.
 */
#include "launch_arguments.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace corvina {

LaunchArguments read_launch_arguments(std::span<const char* const> arguments) {
    OpenWindow request;
    bool options_ended = false;
    // The first argument that settles the outcome wins: "--help --x" shows the usage, "--x --help"
    // is an error.
    for (const std::string_view argument : arguments) {
        // A lone "-" is refused here as an unknown option; after "--", even a second "--" is taken
        // as the file.
        if (!options_ended && argument.starts_with('-')) {
            if (argument == "--") {
                options_ended = true;
            } else if (argument == "--help" || argument == "-h") {
                return ShowUsage{};
            } else {
                return UsageError{"unknown option " + std::string(argument)};
            }
        } else if (argument.empty()) {
            return UsageError{"an empty argument names no file"};
        } else if (request.file) {
            return UsageError{"only one file can be opened at a time"};
        } else {
            request.file = std::string(argument);
        }
    }
    return request;
}

OpenWindow window_request_or_exit(std::span<const char* const> arguments) {
    auto launch = read_launch_arguments(arguments);
    if (auto* request = std::get_if<OpenWindow>(&launch)) return std::move(*request);
    if (std::holds_alternative<ShowUsage>(launch)) {
        std::fwrite(launch_usage.data(), 1, launch_usage.size(), stdout);
        std::exit(EXIT_SUCCESS);
    }
    // Both other alternatives have left the function by now, so std::get cannot throw.
    std::fprintf(stderr, "corvina-ui: %s\n", std::get<UsageError>(launch).message.c_str());
    std::fwrite(launch_usage.data(), 1, launch_usage.size(), stderr);
    std::exit(usage_exit_status);
}

} // namespace corvina
