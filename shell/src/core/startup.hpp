#pragma once
// The portable life of the process: assemble the application context, build the application on the
// platform, run its event loop, and end with the right exit status.
#include <functional>

#include "app_context.hpp"
#include "corvina/result.hpp"
#include "invoke.hpp"
#include "platform/application.hpp"

namespace corvina {

inline constexpr int fatal_exit_status = 101;

using ContextAssembler = std::function<Result<AppContext>()>;
// The platform's way to name the calling thread; none leaves threads unnamed.
using ThreadNamer = void (*)(const char* name);

// Assembles the context on a thread of its own (8 MiB stack, named by `name_thread`), builds the application
// with `build` and runs it. Never returns: exits with status 0 at the normal end, or reports a fatal error on
// standard error and exits with fatal_exit_status.
[[noreturn]] void start(CommandDispatcher dispatcher, const ApplicationBuilder& build,
                        const ContextAssembler& assemble = assemble_app_context, ThreadNamer name_thread = nullptr);

} // namespace corvina
