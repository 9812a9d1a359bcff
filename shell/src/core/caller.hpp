#pragma once
#include <string_view>

namespace corvina {

// Who made a call over the command bridge: the label of the calling window and the address of the page in it.
struct CallerContext {
    std::string_view window_label;
    std::string_view page_uri;
};

} // namespace corvina
