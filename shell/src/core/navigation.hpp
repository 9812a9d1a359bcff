#pragma once
// Where the web view may go: only the own origin, object URLs the page made there, and the empty page.
// Everything else (a link, a script's location change, a dropped file, a frame) is refused, so the page
// and the user's state in it are never replaced.
#include <string_view>

namespace corvina {

bool is_allowed_navigation(std::string_view address);

} // namespace corvina
