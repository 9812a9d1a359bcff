#pragma once
// Which calls a page may make over the command bridge.
#include <array>
#include <string>
#include <string_view>

#include "caller.hpp"

namespace corvina {

// A built-in operation is named "plugin:<module>|<operation>"; any other name is a native command.
inline constexpr std::string_view builtin_operation_prefix = "plugin:";

// The grant: the default, mostly read-only, set of each built-in module, for the main window's pages of the
// own origin only.
inline constexpr std::array<std::string_view, 85> granted_operations{
    // app (7)
    "plugin:app|name", "plugin:app|version", "plugin:app|identifier", "plugin:app|bundle_type",
    "plugin:app|framework_version", "plugin:app|register_listener", "plugin:app|remove_listener",
    // event (4)
    "plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to",
    // image (4)
    "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|rgba", "plugin:image|size",
    // menu (21)
    "plugin:menu|new", "plugin:menu|append", "plugin:menu|prepend", "plugin:menu|insert", "plugin:menu|remove",
    "plugin:menu|remove_at", "plugin:menu|items", "plugin:menu|get", "plugin:menu|popup",
    "plugin:menu|create_default", "plugin:menu|set_as_app_menu", "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_help_menu", "plugin:menu|set_as_window_list_menu", "plugin:menu|set_text",
    "plugin:menu|set_accelerator", "plugin:menu|set_icon", "plugin:menu|is_enabled", "plugin:menu|set_enabled",
    "plugin:menu|is_checked", "plugin:menu|set_checked",
    // path (7)
    "plugin:path|resolve_directory", "plugin:path|resolve", "plugin:path|normalize", "plugin:path|dirname",
    "plugin:path|extname", "plugin:path|basename", "plugin:path|is_absolute",
    // resources (1)
    "plugin:resources|close",
    // tray (11)
    "plugin:tray|new", "plugin:tray|get_by_id", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template", "plugin:tray|set_menu", "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_title", "plugin:tray|set_tooltip", "plugin:tray|set_visible", "plugin:tray|set_temp_dir_path",
    // webview (4)
    "plugin:webview|get_all_webviews", "plugin:webview|webview_position", "plugin:webview|webview_size",
    "plugin:webview|internal_toggle_devtools",
    // window (26)
    "plugin:window|get_all_windows", "plugin:window|available_monitors", "plugin:window|current_monitor",
    "plugin:window|primary_monitor", "plugin:window|monitor_from_point", "plugin:window|cursor_position",
    "plugin:window|scale_factor", "plugin:window|inner_position", "plugin:window|outer_position",
    "plugin:window|inner_size", "plugin:window|outer_size", "plugin:window|title", "plugin:window|theme",
    "plugin:window|is_always_on_top", "plugin:window|is_closable", "plugin:window|is_decorated",
    "plugin:window|is_enabled", "plugin:window|is_focused", "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable", "plugin:window|is_maximized", "plugin:window|is_minimizable",
    "plugin:window|is_minimized", "plugin:window|is_resizable", "plugin:window|is_visible",
    "plugin:window|internal_toggle_maximize",
};

bool is_builtin_operation(std::string_view command);

// Whether the caller is the main window showing a page of the own origin: the only caller the grant covers
// and the only one that may call native commands.
bool is_trusted_caller(const CallerContext& caller);

// A built-in operation is allowed when it is granted and the caller is trusted.
bool builtin_operation_allowed(std::string_view operation, const CallerContext& caller);

std::string not_allowed_text(std::string_view command);  // "Command <name> not allowed by ACL"
std::string not_found_text(std::string_view command);    // "Command <name> not found"

} // namespace corvina
