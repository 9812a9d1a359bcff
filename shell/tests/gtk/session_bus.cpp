#include "session_bus.hpp"

#include <chrono>
#include <stdexcept>

#include "wait_until.hpp"

namespace corvina::testing {

namespace {

// A session bus that listens at `address` and starts no services on demand (the accessibility bus, say), so
// nothing outlives the test; everyone may talk to everyone, as on a desktop's session bus.
std::string bus_configuration(const std::string& address) {
    return "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>" + address + "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

} // namespace

SessionBus::SessionBus() {
    const auto socket = m_directory.path() / "bus";
    const auto configuration = m_directory.path() / "session.conf";
    m_address = "unix:path=" + socket.string();
    write_text(configuration, bus_configuration(m_address));
    m_daemon = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", "--config-file=" + configuration.string(), "--nofork", "--nopidfile"},
        EnvironmentChanges{}, m_directory.path() / "dbus-daemon.log");
    const bool listening = wait_until(
        [&] { return std::filesystem::exists(socket) || m_daemon->wait_for_exit(std::chrono::milliseconds(0)); },
        std::chrono::seconds(20));
    if (!listening || !std::filesystem::exists(socket)) {
        throw std::runtime_error("dbus-daemon did not start: " + read_text(m_directory.path() / "dbus-daemon.log"));
    }
}

} // namespace corvina::testing
