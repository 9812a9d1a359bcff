#pragma once
// One call from the page over the command bridge, and the dispatcher that serves native commands.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvina {

using RawBytes = std::vector<std::uint8_t>;

// The call's arguments: a JSON value, or raw bytes when the page sent a binary body.
using InvokeBody = std::variant<nlohmann::json, RawBytes>;

// The means to answer one call. Exactly one of the two is called, exactly once.
struct InvokeResponder {
    std::function<void(const nlohmann::json& result)> resolve;
    std::function<void(const std::string& error_text)> reject;
};

struct Invoke {
    std::string command;
    InvokeBody body;
    InvokeResponder responder;
};

// Serves the native commands. Answers false when the command is not one of its own
// (and has sent no answer); true when it has sent exactly one answer.
using CommandDispatcher = std::function<bool(Invoke&)>;

} // namespace corvina
