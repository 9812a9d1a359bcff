#pragma once
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace corvina::gtk {

// Confines the context's web processes (the page's script and its audio decoding) in WebKit's bubblewrap
// sandbox when this system can start it: bubblewrap and the D-Bus proxy installed, namespaces allowed (tried
// by running bubblewrap once). Otherwise the web processes run unconfined and the answer is the notice that
// tells the user so and why. Must run before the context starts any web process.
std::optional<std::string> confine_web_processes(WebKitWebContext* context);

} // namespace corvina::gtk
