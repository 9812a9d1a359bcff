#pragma once
// One run of the automation build for the whole test program: a private display, the window, a WebDriver
// session in its page, a server on another origin, and a download folder of its own.
#include <filesystem>
#include <memory>

#include "application_under_test.hpp"
#include "recording_server.hpp"
#include "virtual_display.hpp"
#include "webdriver_session.hpp"
#include "x11_client.hpp"

namespace corvina::testing {

struct AutomatedApplication {
    AutomatedApplication();

    VirtualDisplay display;
    TemporaryDirectory home;
    std::filesystem::path download_folder;
    RecordingServer server;
    std::unique_ptr<WebDriverSession> session;
    std::unique_ptr<X11Client> x11;
    WindowId window = 0;
    pid_t pid = 0;
};

// The running application, started before the first test and ended after the last.
AutomatedApplication& automated_application();

// Runs `body` (a script that resolves `done` with a result) in the page and answers what it resolved with.
nlohmann::json in_page(const std::string& body, const nlohmann::json& arguments = nlohmann::json::array());

} // namespace corvina::testing
