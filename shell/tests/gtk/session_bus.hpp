#pragma once
// A private D-Bus session bus for one test, as a desktop session has one: applications started with its
// address find each other on it.
#include <memory>
#include <string>

#include "child_process.hpp"

namespace corvina::testing {

class SessionBus {
public:
    SessionBus();
    const std::string& address() const { return m_address; }  // for DBUS_SESSION_BUS_ADDRESS

private:
    TemporaryDirectory m_directory;
    std::unique_ptr<ChildProcess> m_daemon;
    std::string m_address;
};

} // namespace corvina::testing
