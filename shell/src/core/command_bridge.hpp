#pragma once
// The portable half of the command bridge: message shape, access decision and dispatch.
// The platform backend turns the webview's message into a BridgeMessage and hands it here.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "caller.hpp"
#include "invoke.hpp"
#include "corvina/result.hpp"

namespace corvina {

struct BridgeMessage {
    std::string command;
    InvokeBody args;
};

// Accepts {"cmd": <string>, "args": <any JSON, optional>}; any other shape gets a clear error text.
Result<BridgeMessage> parse_bridge_message(const nlohmann::json& message);

// Decides access, then dispatches. Calls exactly one of the responder's functions exactly once.
void route_bridge_call(const CallerContext& caller, BridgeMessage message, const CommandDispatcher& dispatcher,
                       InvokeResponder responder);

} // namespace corvina
