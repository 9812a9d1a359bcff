#pragma once
// Taking a native command's arguments out of a call's body.
//
// The speech server reads its request fields with its own reader (JsonFields) on purpose: its rules are an HTTP
// interface's (a null field counts as absent, a wrong field is a 422 with the server's texts), while a command's
// argument errors are the bridge's own texts, in which null is a value of the wrong type.
#include <string>
#include <string_view>

#include "invoke.hpp"
#include "corvina/result.hpp"

namespace corvina {

// The string under `key` in the call's JSON object, or the argument error that names the key and the
// command, such as "invalid args `path` for command `file_name`: expected a string, found null".
Result<std::string> string_argument(const InvokeBody& body, std::string_view command, std::string_view key);

} // namespace corvina
