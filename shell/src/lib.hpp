#pragma once
#include <span>

namespace corvina_ui_lib {

// Starts Corvina with the arguments after the program's name and never returns: the process ends inside,
// with status 0 after the window closed (or after handing a start over to the running window), 2 after a
// refused command line, or 101 after a fatal start-up error.
[[noreturn]] void run(std::span<const char* const> arguments);

} // namespace corvina_ui_lib
