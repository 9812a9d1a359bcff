#include "lib.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "core/command_arguments.hpp"
#include "core/file_name.hpp"
#include "core/read_file.hpp"
#include "core/startup.hpp"
#include "platform/application.hpp"

namespace corvina_ui_lib {
namespace {

constexpr std::string_view file_name_command = "file_name";
constexpr std::string_view read_file_as_base64_command = "read_file_as_base64";
constexpr std::string_view path_key = "path";

// The file name of `path`, or "unknown" when it has none.
std::string file_name(std::string_view path) { return corvina::file_name_of(path).value_or("unknown"); }

// The base64 text of the file at `path`, or "Cannot read <path>: <reason>".
corvina::Result<std::string> read_file_as_base64(std::string_view path) { return corvina::read_file_as_base64(path); }

} // namespace

void run() {
    corvina::start(dispatch_native_command, corvina::platform::application_builder());
}

bool dispatch_native_command(corvina::Invoke& call) {
    // string_view equality compares the lengths first, then the bytes: exact, case-sensitive, nothing trimmed.
    const bool is_file_name = call.command == file_name_command;
    if (!is_file_name && call.command != read_file_as_base64_command) return false;

    auto path = corvina::string_argument(call.body, call.command, path_key);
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

} // namespace corvina_ui_lib
