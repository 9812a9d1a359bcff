/*
 * Starts WebKitWebDriver as a child process and speaks the WebDriver protocol to it over local
 * HTTP. Once the driver answers, the constructor opens a session, whose id goes into the path of
 * each later request. These requests pass through command, which unwraps the answer's value or
 * throws. After end the id is empty, so scripts can no longer be run.
 */
#include "webdriver_session.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace corvina::testing {
namespace {

// A port that is free now: bound to port 0, read back, released for the driver to take.
int free_port() {
    const int socket_fd = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the kernel chooses one at the bind.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Writes the chosen port over the 0; it is then read from address even though the socket is
    // closed.
    getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(socket_fd);
    return ntohs(address.sin_port);
}

} // namespace

WebDriverSession::WebDriverSession(const std::string& application_path, const EnvironmentChanges& environment) {
    const int port = free_port();
    m_driver = std::make_unique<ChildProcess>(
        std::vector<std::string>{"WebKitWebDriver", "--host=127.0.0.1", "--port=" + std::to_string(port)},
        environment, m_logs.path() / "driver.log");
    m_http = std::make_unique<httplib::Client>("127.0.0.1", port);
    // Starting the application and running a script both hold back the answer; past this limit
    // command throws.
    m_http->set_read_timeout(std::chrono::seconds(60));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Any HTTP answer will do, whatever its status: it shows that the driver is listening.
    while (!m_http->Get("/status")) {
        // The wait for an exit is also the pause between attempts, and it ends the loop early when
        // the driver dies, instead of using up the 20 seconds.
        if (std::chrono::steady_clock::now() > deadline || m_driver->wait_for_exit(std::chrono::milliseconds(100))) {
            throw std::runtime_error("WebKitWebDriver did not start: " + read_text(m_logs.path() / "driver.log"));
        }
    }
    // Becomes {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {"binary": ...,
    // "args": []}}}}: a braced list of pairs that start with a string turns into an object.
    const nlohmann::json capabilities = {
        {"capabilities",
         {{"alwaysMatch",
           {{"webkitgtk:browserOptions", {{"binary", application_path}, {"args", nlohmann::json::array()}}}}}}}};
    m_session = command("POST", "/session", capabilities).at("sessionId").get<std::string>();
}

WebDriverSession::~WebDriverSession() {
    // An exception leaving a destructor would end the test program.
    try {
        end();
    } catch (const std::exception&) {
        // The driver is ended below in any case.
    }
}

void WebDriverSession::end() {
    if (m_session.empty()) return;
    // Emptied before the request, so a second call, such as the destructor's after an explicit
    // end, does nothing even if this one throws.
    const std::string session = std::exchange(m_session, {});
    command("DELETE", "/session/" + session, nullptr);
}

nlohmann::json WebDriverSession::execute(const std::string& script, const nlohmann::json& arguments) {
    return command("POST", "/session/" + m_session + "/execute/sync", {{"script", script}, {"args", arguments}});
}

nlohmann::json WebDriverSession::execute_async(const std::string& script, const nlohmann::json& arguments) {
    return command("POST", "/session/" + m_session + "/execute/async", {{"script", script}, {"args", arguments}});
}

nlohmann::json WebDriverSession::command(const std::string& method, const std::string& path,
                                         const nlohmann::json& body) {
    // The body is not sent with DELETE, which is why end can pass nullptr.
    const auto response = method == "DELETE" ? m_http->Delete(path.c_str())
                                             : m_http->Post(path.c_str(), body.dump(), "application/json");
    if (!response) throw std::runtime_error(method + " " + path + ": no answer from WebKitWebDriver");
    // With false as the last argument, text that is not JSON gives a discarded value instead of a
    // parse exception, so the error below can show the raw answer.
    auto answer = nlohmann::json::parse(response->body, nullptr, false);
    // WebDriver errors carry a value as well, so the status has to be checked too. A script that
    // returns nothing passes, with null as its value.
    if (response->status != 200 || answer.is_discarded() || !answer.contains("value")) {
        throw std::runtime_error(method + " " + path + ": " + std::to_string(response->status) + " " + response->body);
    }
    return answer["value"];
}

} // namespace corvina::testing
