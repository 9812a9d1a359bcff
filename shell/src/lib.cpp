#include "lib.hpp"

#include "core/native_commands.hpp"
#include "core/startup.hpp"
#include "platform/application.hpp"

namespace corvina_ui_lib {

void run() { corvina::start(corvina::dispatch_native_command, corvina::platform::application_builder()); }

} // namespace corvina_ui_lib
