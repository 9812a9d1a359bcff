#pragma once
// The portable life of the process: assemble the application context, build the application on the
// platform, run its event loop, and end with the right exit status.
#include <functional>
#include <memory>
#include <variant>

#include "app_context.hpp"
#include "invoke.hpp"
#include "corvina/result.hpp"

namespace corvina {

inline constexpr int fatal_exit_status = 101;

// What a platform backend builds: an application whose event loop can be run once.
class Application {
public:
    virtual ~Application() = default;

    // Runs the event loop until the last window is gone or the user quits. An error means the
    // configured windows could not be created; the loop has then ended.
    virtual Result<std::monostate> run() = 0;
};

using ApplicationBuilder =
    std::function<Result<std::unique_ptr<Application>>(AppContext context, CommandDispatcher dispatcher)>;
using ContextAssembler = std::function<Result<AppContext>()>;

// Assembles the context on a thread of its own (8 MiB stack), builds the application with `build` and runs
// it. Never returns: exits with status 0 at the normal end, or reports a fatal error on standard error and
// exits with fatal_exit_status.
[[noreturn]] void start(CommandDispatcher dispatcher, const ApplicationBuilder& build,
                        const ContextAssembler& assemble = assemble_app_context);

} // namespace corvina
