/*
 * Fetches one string argument from a call body through checks that each rely on the one before, so
 * the first failed check decides the error text.
 */
#include "command_arguments.hpp"

namespace corvina {

Result<std::string> string_argument(const InvokeBody& body, std::string_view command, std::string_view key) {
    const auto invalid = [&](std::string_view reason) {
        return Error{"invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                     "`: " + std::string(reason)};
    };
    const auto* arguments = std::get_if<nlohmann::json>(&body);
    if (!arguments) return invalid("expected a JSON object, found raw bytes");
    if (!arguments->is_object()) return invalid("expected a JSON object, found " + std::string(arguments->type_name()));
    const auto value = arguments->find(key);
    // A key holding null is found here, so it fails the string check below as a wrong type, not as
    // missing.
    if (value == arguments->end()) return invalid("missing required key `" + std::string(key) + "`");
    if (!value->is_string()) return invalid("expected a string, found " + std::string(value->type_name()));
    return value->get<std::string>();
}

} // namespace corvina
