// corvina-ui-automation: Corvina with its web view open to a WebDriver session. Built for tests only; the
// shipped corvina-ui has no such switch and reads no argument that could turn it on. This one reads no
// arguments at all: every start is a window of its own, for the session that started it.
#include <optional>

#include "core/native_commands.hpp"
#include "core/startup.hpp"
#include "platform/application.hpp"

int main() {
    corvina::start(corvina::dispatch_native_command,
                   corvina::platform::application_builder({.allow_automation = true, .file_to_open = std::nullopt}),
                   corvina::assemble_app_context, corvina::platform::name_current_thread);
}
