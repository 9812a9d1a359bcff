#pragma once
#include "core/invoke.hpp"

namespace corvina_ui_lib {

// Starts Corvina and never returns: the process ends inside, with status 0 after the
// window closed or 101 after a fatal start-up error.
[[noreturn]] void run();

// The command dispatcher of the native commands `file_name` and `read_file_as_base64`: answers false for any
// other command (and sends nothing), true when it has sent exactly one answer.
bool dispatch_native_command(corvina::Invoke& call);

} // namespace corvina_ui_lib
