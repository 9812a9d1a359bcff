#include "command_bridge.hpp"

#include <utility>

#include "access_rules.hpp"

namespace corvina {

Result<BridgeMessage> parse_bridge_message(const nlohmann::json& message) {
    const auto invalid = Error{"invalid command message: expected {cmd, args} with a string cmd"};
    if (!message.is_object()) return invalid;
    const auto command = message.find("cmd");
    if (command == message.end() || !command->is_string()) return invalid;
    const auto args = message.find("args");
    // Calls without arguments get an empty object, so a missing argument is reported by its key.
    return BridgeMessage{.command = command->get<std::string>(),
                         .args = args == message.end() ? nlohmann::json::object() : *args};
}

void route_bridge_call(const CallerContext& caller, BridgeMessage message, const CommandDispatcher& dispatcher,
                       InvokeResponder responder) {
    if (is_builtin_operation(message.command)) {
        // No built-in module is served, so an allowed operation is not found.
        responder.reject(builtin_operation_allowed(message.command, caller) ? not_found_text(message.command)
                                                                            : not_allowed_text(message.command));
        return;
    }
    // Native commands read files: only the main window's own page may call them.
    if (!is_trusted_caller(caller)) {
        responder.reject(not_allowed_text(message.command));
        return;
    }
    Invoke call{.command = std::move(message.command), .body = std::move(message.args), .responder = std::move(responder)};
    if (!dispatcher || !dispatcher(call)) call.responder.reject(not_found_text(call.command));
}

} // namespace corvina
