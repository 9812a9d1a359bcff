#pragma once
// The built-in configuration: the application's identity and its one window.
// Nothing here is read from outside the executable.
#include <optional>
#include <string_view>

#include "project_version.hpp"

namespace corvina {

struct Size {
    double width;
    double height;
};

// transparent and overlay differ on macOS only (a see-through title bar above the page, or the page under the
// buttons); on Linux both lay the window buttons over the page.
enum class TitleBarStyle { visible, transparent, overlay };

// Every field is honoured by the GTK backend except those marked "no Linux equivalent".
struct WindowConfig {
    std::string_view label;
    std::string_view page;  // relative to the own origin
    std::string_view title;
    Size inner_size;
    std::optional<Size> min_inner_size;
    std::optional<Size> max_inner_size;
    bool centered;
    bool resizable, maximizable, minimizable, closable;
    bool fullscreen, maximized;
    bool visible, focused;
    bool decorations;
    bool shadow;  // no Linux equivalent: the window manager or the theme draws the shadow
    TitleBarStyle title_bar_style;
    bool hidden_title;
    bool always_on_top, always_on_bottom, visible_on_all_workspaces;
    bool skip_taskbar;
};

struct AppConfig {
    std::string_view product_name;
    std::string_view version;
    std::string_view package_name;
    std::string_view identifier;  // reverse-domain; also the desktop application id and window class
    std::string_view scheme;      // the own URL scheme
    std::string_view host;        // host of the own origin
    WindowConfig main_window;
};

inline constexpr AppConfig app_config{
    .product_name = "Corvina",
    .version = project_version,
    .package_name = "corvina-ui",
    .identifier = "org.corvina.corvina",
    .scheme = "corvina",
    .host = "localhost",
    .main_window =
        {
            .label = "main",
            .page = "index.html",
            .title = "Corvina",
            .inner_size = {920, 700},
            .min_inner_size = Size{700, 500},
            .max_inner_size = std::nullopt,
            .centered = true,
            .resizable = true,
            .maximizable = true,
            .minimizable = true,
            .closable = true,
            .fullscreen = false,
            .maximized = false,
            .visible = true,
            .focused = true,
            .decorations = true,
            .shadow = true,
            .title_bar_style = TitleBarStyle::overlay,
            .hidden_title = false,
            .always_on_top = false,
            .always_on_bottom = false,
            .visible_on_all_workspaces = false,
            .skip_taskbar = false,
        },
};

// "corvina://localhost": the origin of everything the page store serves.
inline constexpr std::string_view own_origin = "corvina://localhost";

} // namespace corvina
