/*
 * Checks how corvina::start ends the process: status 0 with nothing on standard error when the
 * event loop ends normally, status 101 with one exact line when a step fails. Each start runs
 * inside EXPECT_EXIT, so in a child process, where only the exit status and standard error reach
 * the test. The fake assemblers and builders therefore return an Error when something they look at
 * is wrong, and that Error spoils the expected status 0 and empty output.
 */
#include "core/startup.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

using corvina::AppContext;
using corvina::Application;
using corvina::Error;
using corvina::Result;

// An application whose event loop ends at once, the way the test says.
class EndingApplication final : public Application {
public:
    explicit EndingApplication(std::string setup_error) : m_setup_error(std::move(setup_error)) {}
    // An empty m_setup_error means a normal end; any other text becomes the failure of run itself,
    // after the application was built successfully.
    Result<void> run() override {
        if (!m_setup_error.empty()) return Error{m_setup_error};
        return {};
    }

private:
    std::string m_setup_error;
};

corvina::ApplicationBuilder ending_with(std::string setup_error) {
    // The text is captured by copy, so the builder stays valid after ending_with has returned and
    // its argument is gone.
    return [setup_error](AppContext, corvina::CommandDispatcher) -> Result<std::unique_ptr<Application>> {
        return std::unique_ptr<Application>(std::make_unique<EndingApplication>(setup_error));
    };
}

bool no_command(corvina::Invoke&) { return false; }

TEST(StartDeathTest, EndsWithStatusZeroWhenTheEventLoopEnds) {
    EXPECT_EXIT(corvina::start(no_command, ending_with("")), testing::ExitedWithCode(0), "^$");
}

TEST(StartDeathTest, HandsTheAssembledContextAndTheDispatcherToTheBuilder) {
    auto checking_builder = [](AppContext context,
                               corvina::CommandDispatcher dispatcher) -> Result<std::unique_ptr<Application>> {
        corvina::Invoke call{.command = "probe", .body = nlohmann::json::object(), .responder = {}};
        if (context.config.identifier != corvina::app_config.identifier) return Error{"not the built-in context"};
        // Only probe_only answers true to "probe", so a true answer shows that the dispatcher
        // given to start arrived here. The emptiness check comes first so that an unset dispatcher
        // is reported and not called.
        if (!dispatcher || !dispatcher(call)) return Error{"not the installed dispatcher"};
        return std::unique_ptr<Application>(std::make_unique<EndingApplication>(""));
    };
    auto probe_only = [](corvina::Invoke& call) { return call.command == "probe"; };
    EXPECT_EXIT(corvina::start(probe_only, checking_builder), testing::ExitedWithCode(0), "^$");
}

TEST(StartDeathTest, AssemblesTheContextOnANamedThreadWithAnEightMebibyteStack) {
    const pthread_t main_thread = pthread_self();
    // Linux limits a thread name to 16 bytes with its closing null, so this buffer holds any name.
    char main_name[16] = {};
    pthread_getname_np(main_thread, main_name, sizeof main_name);
    auto checking_assembler = [main_thread, main_name = std::string(main_name)]() -> Result<AppContext> {
        pthread_attr_t attributes;
        // Reads the attributes of the running thread, so the size checked is that of the stack it
        // really got. They have to be destroyed after use.
        pthread_getattr_np(pthread_self(), &attributes);
        std::size_t stack_size = 0;
        pthread_attr_getstacksize(&attributes, &stack_size);
        pthread_attr_destroy(&attributes);
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        if (pthread_equal(main_thread, pthread_self())) return Error{"assembled on the main thread"};
        if (stack_size < 8u * 1024 * 1024) return Error{"stack of " + std::to_string(stack_size) + " bytes"};
        // On Linux a new thread inherits the name of the thread that created it, so a name equal
        // to the main thread's means that none was set.
        if (std::string(name).empty() || name == main_name) return Error{"thread not named for its job"};
        return corvina::assemble_app_context();
    };
    // The platform names threads; here as Linux does.
    const corvina::ThreadNamer name_thread = [](const char* name) { pthread_setname_np(pthread_self(), name); };
    EXPECT_EXIT(corvina::start(no_command, ending_with(""), checking_assembler, name_thread),
                testing::ExitedWithCode(0), "^$");
}

// One way for start to fail: the assembler and builder to run with, and what must then be
// reported.
struct FatalCase {
    const char* name;
    corvina::ContextAssembler assemble;
    corvina::ApplicationBuilder build;
    const char* report;  // the whole of standard error, as a regular expression
};

// Names the case in test listings.
void PrintTo(const FatalCase& fatal, std::ostream* out) {
    *out << fatal.name;
}

class StartFatalDeathTest : public testing::TestWithParam<FatalCase> {};

TEST_P(StartFatalDeathTest, ReportsOneLineAndExitsWithStatus101) {
    const auto& fatal = GetParam();
    EXPECT_EXIT(corvina::start(no_command, fatal.build, fatal.assemble), testing::ExitedWithCode(101), fatal.report);
}

Result<AppContext> failing_assembly() { return Error{"no page store"}; }
// An exception that leaves a thread's function ends the process through std::terminate, so status
// 101 here shows that it was caught and reported like a returned Error.
Result<AppContext> throwing_assembly() { throw std::runtime_error("out of pages"); }

Result<std::unique_ptr<Application>> failing_build(AppContext, corvina::CommandDispatcher) {
    return Error{"Cannot open display: "};
}

// The start of each report tells which step failed: assembling the context, building the
// application or running it. In the first two cases the builder would end with status 0, so
// reaching it would fail the test.
INSTANTIATE_TEST_SUITE_P(
    Failures, StartFatalDeathTest,
    testing::Values(
        FatalCase{"AssemblyFails", failing_assembly, ending_with(""),
                  "^the application context failed during its creation: no page store\n$"},
        FatalCase{"AssemblyThrows", throwing_assembly, ending_with(""),
                  "^the application context failed during its creation: out of pages\n$"},
        FatalCase{"BuildingFails", corvina::assemble_app_context, failing_build,
                  "^error while running Corvina UI: Cannot open display: \n$"},
        FatalCase{"WindowCreationFails", corvina::assemble_app_context, ending_with("no web view"),
                  "^Failed to setup app: no web view\n$"}),
    [](const testing::TestParamInfo<FatalCase>& failure) { return std::string(failure.param.name); });

// The address space left is too small for an 8 MiB stack, so the thread cannot be started.
void start_with_little_address_space() {
    // The first field of statm is the total size of the process's address space, counted in pages.
    std::ifstream statm("/proc/self/statm");
    unsigned long mapped_pages = 0;
    statm >> mapped_pages;
    // Leaves 2 MiB beyond what is mapped already. With 10,000 pages of 4,096 bytes the limit is
    // 40,960,000 + 2,097,152 = 43,057,152 bytes, and a stack of 8,388,608 more does not fit.
    const rlim_t limit = mapped_pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + 2 * 1024 * 1024;
    const rlimit address_space{limit, limit};
    setrlimit(RLIMIT_AS, &address_space);
    corvina::start(no_command, ending_with(""));
}

TEST(StartDeathTest, ReportsAThreadThatCannotBeStarted) {
    // The lowered limit stays in the child process, so the other tests keep their address space.
    // Error 11 is EAGAIN on Linux, and the parentheses are escaped because the text is a regular
    // expression.
    EXPECT_EXIT(start_with_little_address_space(), testing::ExitedWithCode(101),
                "^unable to create thread with 8MiB stack: Resource temporarily unavailable \\(os error 11\\)\n$");
}

} // namespace
