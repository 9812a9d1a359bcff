#pragma once
// Which pages may capture what: the shell's own page may record from the microphone, to take a reference
// voice; nothing may film the camera or the screen.
#include <string_view>

namespace corvina {

// A page's request to capture, as the web view describes it.
struct CaptureRequest {
    std::string_view page_address;  // the address of the page that asks
    bool microphone = false;
    bool camera = false;
    bool screen = false;
};

bool capture_allowed(const CaptureRequest& request);

} // namespace corvina
