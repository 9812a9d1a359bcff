#include "session_bus.hpp"

#include <chrono>
#include <stdexcept>

#include "wait_until.hpp"

namespace corvina::testing {

namespace {

// A session bus that starts no services on demand (the accessibility bus, say), so nothing outlives the test;
// everyone may talk to everyone, as on a desktop's session bus.
constexpr const char* bus_configuration = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

SessionBus::SessionBus() {
    const auto socket = m_directory.path() / "bus";
    const auto configuration = m_directory.path() / "session.conf";
    write_text(configuration, bus_configuration);
    m_address = "unix:path=" + socket.string();
    m_daemon = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", "--config-file=" + configuration.string(), "--nofork", "--nopidfile",
                                 "--address=" + m_address},
        EnvironmentChanges{}, m_directory.path() / "dbus-daemon.log");
    const bool listening = wait_until(
        [&] { return std::filesystem::exists(socket) || m_daemon->wait_for_exit(std::chrono::milliseconds(0)); },
        std::chrono::seconds(20));
    if (!listening || !std::filesystem::exists(socket)) {
        throw std::runtime_error("dbus-daemon did not start: " + read_text(m_directory.path() / "dbus-daemon.log"));
    }
}

} // namespace corvina::testing
