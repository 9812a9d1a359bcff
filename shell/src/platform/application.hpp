#pragma once
// The seam between the portable shell and its platform backend. A backend (GTK 3 / WebKitGTK here; a
// macOS one would add its own files) implements exactly this header; nothing else of it is visible.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/app_context.hpp"
#include "core/invoke.hpp"
#include "corvina/result.hpp"

namespace corvina {

// What a platform backend builds: an application whose event loop can be run once.
class Application {
public:
    virtual ~Application() = default;

    // Runs the event loop until the last window is gone or the user quits. An error means the
    // configured windows could not be created; the loop has then ended.
    virtual Result<void> run() = 0;
};

using ApplicationBuilder =
    std::function<Result<std::unique_ptr<Application>>(AppContext context, CommandDispatcher dispatcher)>;

} // namespace corvina

namespace corvina::platform {

struct Options {
    // Lets a WebDriver session drive the web view. Only the automation test executable sets it.
    bool allow_automation = false;
    // A file named on the command line, as given: opened in this start's window, or handed to the window of
    // the start that already runs in the session, which this one then leaves to it.
    std::optional<std::string> file_to_open;
};

// The platform's way to build the application from the assembled context and the command dispatcher.
ApplicationBuilder application_builder(Options options = {});

// Names the calling thread for debuggers and process listings (at most 15 characters on Linux).
void name_current_thread(const char* name);

} // namespace corvina::platform
