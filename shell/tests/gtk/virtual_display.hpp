#pragma once
// A private X server (Xvfb) for one test program: a known screen, no window manager, no other windows.
#include <memory>
#include <string>

#include "child_process.hpp"

namespace corvina::testing {

class VirtualDisplay {
public:
    static constexpr int width = 1600;
    static constexpr int height = 1000;

    VirtualDisplay();
    const std::string& name() const { return m_name; }  // for DISPLAY, e.g. ":93"

private:
    TemporaryDirectory m_directory;
    std::unique_ptr<ChildProcess> m_server;
    std::string m_name;
};

} // namespace corvina::testing
