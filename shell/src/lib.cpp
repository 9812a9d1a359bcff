/*
 * Turns the program's arguments into a window request and starts the shell with it, handing
 * start-up its building blocks as functions, with automation switched off.
 */
#include "lib.hpp"

#include <utility>

#include "core/launch_arguments.hpp"
#include "core/native_commands.hpp"
#include "core/startup.hpp"
#include "platform/application.hpp"

namespace corvina_ui_lib {

void run(std::span<const char* const> arguments) {
    // A refused command line ends the process here, before anything starts.
    auto request = corvina::window_request_or_exit(arguments);
    corvina::start(corvina::dispatch_native_command,
                   corvina::platform::application_builder(
                       {.allow_automation = false, .file_to_open = std::move(request.file)}),
                   corvina::assemble_app_context, corvina::platform::name_current_thread);
}

} // namespace corvina_ui_lib
