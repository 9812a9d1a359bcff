#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace corvina::gtk {

// Gives the web processes fontconfig's aliases for the families of the page's font list that WebKit would pass
// on this desktop (core/page_fonts.hpp): a configuration file that includes the desktop's own and adds them,
// named in FONTCONFIG_FILE for the processes started from now on. Answers the folder that holds it, which the
// web processes' sandbox must show, or nothing when no family needs an alias or the file cannot be written. It
// reads the toolkit's settings and sets a variable of this process's environment: call it after the toolkit's
// start and before the web context is made, whose threads read the environment.
std::optional<std::string> alias_passed_page_fonts(std::string_view application_identifier);

} // namespace corvina::gtk
