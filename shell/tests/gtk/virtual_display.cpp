#include "virtual_display.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace corvina::testing {

VirtualDisplay::VirtualDisplay() {
    // Xvfb picks a free display number itself and writes it to descriptor 3 once it accepts clients.
    // -noreset: by default the server resets when its last client leaves, and a test connecting in that
    // moment is refused.
    const auto number_file = m_directory.path() / "display";
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    m_server = std::make_unique<ChildProcess>(
        std::vector<std::string>{"sh", "-c", "exec Xvfb -displayfd 3 -screen 0 \"$1\" -nolisten tcp -noreset 3>\"$0\"",
                                 number_file.string(), screen},
        EnvironmentChanges{}, m_directory.path() / "xvfb.log");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string number = read_text(number_file);
        if (!number.empty() && number.back() == '\n') {
            m_name = ":" + number.substr(0, number.size() - 1);
            return;
        }
        if (m_server->wait_for_exit(std::chrono::milliseconds(50))) break;
    }
    throw std::runtime_error("Xvfb did not start: " + read_text(m_directory.path() / "xvfb.log"));
}

} // namespace corvina::testing
