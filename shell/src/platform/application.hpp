#pragma once
// The seam between the portable shell and its platform backend. A backend (GTK 3 / WebKitGTK here; a
// macOS one would add its own files) implements exactly this header; nothing else of it is visible.
#include "core/startup.hpp"

namespace corvina::platform {

struct Options {
    // Lets a WebDriver session drive the web view. Only the automation test executable sets it.
    bool allow_automation = false;
};

// The platform's way to build the application from the assembled context and the command dispatcher.
ApplicationBuilder application_builder(Options options = {});

} // namespace corvina::platform
