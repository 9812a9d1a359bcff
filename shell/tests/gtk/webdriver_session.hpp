#pragma once
// A WebDriver session with the automation build of the application, through WebKitWebDriver: the driver
// starts the application and lets the test run script in its page.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "child_process.hpp"

namespace httplib {
class Client;
}

namespace corvina::testing {

class WebDriverSession {
public:
    // Starts the driver with `environment` (which it passes on to the application) and a session with the
    // application at `application_path`.
    WebDriverSession(const std::string& application_path, const EnvironmentChanges& environment);
    ~WebDriverSession();
    WebDriverSession(const WebDriverSession&) = delete;
    WebDriverSession& operator=(const WebDriverSession&) = delete;

    pid_t driver_pid() const { return m_driver->pid(); }

    // Runs `script` as a function body with `arguments` and answers its return value.
    nlohmann::json execute(const std::string& script, const nlohmann::json& arguments = nlohmann::json::array());
    // The same, for a script that answers by calling its last argument.
    nlohmann::json execute_async(const std::string& script,
                                 const nlohmann::json& arguments = nlohmann::json::array());

    // Ends the session; the driver closes the application's window.
    void end();

private:
    nlohmann::json command(const std::string& method, const std::string& path, const nlohmann::json& body);

    TemporaryDirectory m_logs;
    std::unique_ptr<ChildProcess> m_driver;
    std::unique_ptr<httplib::Client> m_http;
    std::string m_session;
};

} // namespace corvina::testing
