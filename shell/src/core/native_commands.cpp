#include "native_commands.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "command_arguments.hpp"
#include "file_name.hpp"
#include "read_file.hpp"

namespace corvina {
namespace {

constexpr std::string_view file_name_command = "file_name";
constexpr std::string_view read_file_as_base64_command = "read_file_as_base64";
constexpr std::string_view path_key = "path";

// The file name of `path`, or "unknown" when it has none.
std::string file_name(std::string_view path) { return file_name_of(path).value_or("unknown"); }

} // namespace

bool dispatch_native_command(Invoke& call) {
    // string_view equality compares the lengths first, then the bytes: exact, case-sensitive, nothing trimmed.
    const bool is_file_name = call.command == file_name_command;
    if (!is_file_name && call.command != read_file_as_base64_command) return false;

    auto path = string_argument(call.body, call.command, path_key);
    if (!path) {
        call.responder.reject(path.error());
        return true;
    }
    if (is_file_name) {
        call.responder.resolve(file_name(path.value()));
        return true;
    }
    auto text = read_file_as_base64(path.value());
    if (text) {
        call.responder.resolve(nlohmann::json(std::move(text).value()));
    } else {
        call.responder.reject(text.error());
    }
    return true;
}

} // namespace corvina
