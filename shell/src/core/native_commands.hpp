#pragma once
// The native commands the page may call: `file_name` and `read_file_as_base64`.
#include "invoke.hpp"

namespace corvina {

// The command dispatcher of the native commands: answers false for any other command (and sends nothing),
// true when it has sent exactly one answer.
bool dispatch_native_command(Invoke& call);

} // namespace corvina
