/*
 * Keeps one automated application running for the whole test program and gives the tests access to
 * its page. A global test environment creates it before the first test and ends it after the last,
 * checking that the process goes away with its session. The tests share this one instance, so
 * whatever one of them changes in the page or the home folder is there for the next.
 */
#include "automated_application.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <thread>

namespace corvina::testing {
namespace {

using namespace std::chrono_literals;

std::unique_ptr<AutomatedApplication> running;

// Signal 0 delivers nothing and only checks that the process can be signalled.
bool process_exists(pid_t pid) { return kill(pid, 0) == 0; }

class AutomatedApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { running = std::make_unique<AutomatedApplication>(); }

    void TearDown() override {
        const pid_t pid = running->pid;
        running->session->end();
        // Ending the session closes the web view, and the application with its window.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (process_exists(pid) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(process_exists(pid)) << "the application outlived its WebDriver session";
        if (process_exists(pid)) kill(pid, SIGKILL);
        running.reset();
    }
};

// This initialiser runs before main, which registers the environment in time; the test framework
// owns and deletes the object.
[[maybe_unused]] const auto* environment = ::testing::AddGlobalTestEnvironment(new AutomatedApplicationEnvironment);

} // namespace

AutomatedApplication::AutomatedApplication() : download_folder(home.path() / "saved" / "downloads") {
    auto environment_changes = application_environment(display.name(), home.path());
    // Must come after application_environment, which creates the config folder, and before the
    // session starts the application that reads the setting.
    std::ofstream(home.path() / "config" / "user-dirs.dirs")
        << "XDG_DOWNLOAD_DIR=\"" << download_folder.string() << "\"\n";
    session = std::make_unique<WebDriverSession>(automation_executable, environment_changes);
    x11 = std::make_unique<X11Client>(display.name());
    const pid_t driver = session->driver_pid();
    // The driver launches the application, so the right window is the one whose owner has the
    // driver as parent.
    auto found = x11->wait_for_window([driver](pid_t owner) { return parent_of(owner) == driver; }, 60s);
    if (!found) throw std::runtime_error("the automation build opened no window");
    window = *found;
    pid = x11->window_pid(window);
}

AutomatedApplication& automated_application() { return *running; }

nlohmann::json in_page(const std::string& body, const nlohmann::json& arguments) {
    // WebDriver passes its callback as the last argument. The body sits in an arrow function,
    // which has no arguments of its own and so sees the script's; what it returns goes to done,
    // and an exception arrives as {thrown: text} instead of leaving the call to time out.
    const std::string script = "const done = arguments[arguments.length - 1];\n"
                               "(async () => {\n" + body + "\n})().then(done, (error) => done({thrown: String(error)}));";
    return automated_application().session->execute_async(script, arguments);
}

} // namespace corvina::testing
