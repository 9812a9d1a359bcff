#pragma once

namespace corvina_ui_lib {

// Starts Corvina and never returns: the process ends inside, with status 0 after the
// window closed or 101 after a fatal start-up error.
[[noreturn]] void run();

} // namespace corvina_ui_lib
