/*
 * Decides from the window label, page address and granted list whether a bridge call may go ahead,
 * and words the two refusals.
 */
#include "access_rules.hpp"

#include <algorithm>

#include "app_config.hpp"
#include "own_origin.hpp"

namespace corvina {

bool is_builtin_operation(std::string_view command) { return command.starts_with(builtin_operation_prefix); }

bool is_trusted_caller(const CallerContext& caller) {
    return caller.window_label == app_config.main_window.label && is_own_origin_address(caller.page_uri);
}

bool builtin_operation_allowed(std::string_view operation, const CallerContext& caller) {
    // The match is exact and includes the prefix: "plugin:app|name" passes for a trusted caller,
    // while "app|name" or another letter case is refused.
    return is_trusted_caller(caller) &&
           std::find(granted_operations.begin(), granted_operations.end(), operation) != granted_operations.end();
}

std::string not_allowed_text(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}

std::string not_found_text(std::string_view command) { return "Command " + std::string(command) + " not found"; }

} // namespace corvina
