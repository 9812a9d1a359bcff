#pragma once
#include <webkit2/webkit2.h>

namespace corvina::gtk {

// A web view with the shell's settings: script on, no developer tools, autoplay allowed, no console
// output, and navigation kept on the own origin. The caller adds it to a container, which then owns it.
WebKitWebView* create_web_view(WebKitWebContext* context, bool controlled_by_automation);

} // namespace corvina::gtk
