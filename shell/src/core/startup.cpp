#include "startup.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "os_error.hpp"

namespace corvina {
namespace {

constexpr std::size_t context_thread_stack_size = 8 * 1024 * 1024;
constexpr const char* context_thread_name = "app-context";

// The context-creation thread's input and output; read by the main thread only after the join.
struct ContextJob {
    const ContextAssembler& assemble;
    ThreadNamer name_thread;
    std::optional<AppContext> context;
    std::string failure;
};

void* assemble_context(void* argument) {
    auto& job = *static_cast<ContextJob*>(argument);
    if (job.name_thread) job.name_thread(context_thread_name);
    // Nothing may unwind out of a thread function; an exception counts as a failed assembly.
    try {
        auto result = job.assemble();
        if (result) {
            job.context.emplace(std::move(result).value());
        } else {
            job.failure = result.error();
        }
    } catch (const std::exception& exception) {
        job.failure = exception.what();
    } catch (...) {
        job.failure = "unknown exception";
    }
    return nullptr;
}

// The one place where a fatal start-up error becomes its report and the exit status.
[[noreturn]] void exit_fatally(const std::string& report) {
    std::fprintf(stderr, "%s\n", report.c_str());
    std::fflush(stderr);
    std::_Exit(fatal_exit_status);
}

struct ThreadAttributes {
    pthread_attr_t attributes;
    ThreadAttributes() { pthread_attr_init(&attributes); }
    ~ThreadAttributes() { pthread_attr_destroy(&attributes); }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;
};

// Runs the assembly on a thread with an 8 MiB stack and waits for it at once.
AppContext assemble_on_context_thread(const ContextAssembler& assemble, ThreadNamer name_thread) {
    ContextJob job{.assemble = assemble, .name_thread = name_thread, .context = std::nullopt, .failure = {}};
    ThreadAttributes thread;
    pthread_t handle;
    int error = pthread_attr_setstacksize(&thread.attributes, context_thread_stack_size);
    if (error == 0) error = pthread_create(&handle, &thread.attributes, assemble_context, &job);
    if (error != 0) exit_fatally("unable to create thread with 8MiB stack: " + os_error_text(error));
    pthread_join(handle, nullptr);
    if (!job.context) exit_fatally("the application context failed during its creation: " + job.failure);
    return std::move(*job.context);
}

} // namespace

void start(CommandDispatcher dispatcher, const ApplicationBuilder& build, const ContextAssembler& assemble,
           ThreadNamer name_thread) {
    AppContext context = assemble_on_context_thread(assemble, name_thread);
    auto application = build(std::move(context), std::move(dispatcher));
    if (!application) exit_fatally("error while running Corvina UI: " + application.error());
    auto ended = application.value()->run();
    if (!ended) exit_fatally("Failed to setup app: " + ended.error());
    application.value().reset();
    std::exit(EXIT_SUCCESS);
}

} // namespace corvina
