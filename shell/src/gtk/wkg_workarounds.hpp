#pragma once
// Where the shell works around what WebKitGTK (GTK 3 API) does not do. Each entry says what is missing, the
// engine version it was found on, the upstream report where there is one, and when it can go.
//
// - The page's window-drag region, found on WebKitGTK 2.50.6 (Debian 12's libwebkit2gtk-4.1-0): WebKitGTK
//   drops the CSS app-region property (CSS.supports() is false) and has no drag regions of its own. The
//   shell's replacement is the drag helper (wkg_drag_region.*, shell_scripts.hpp); it can go when WebKitGTK
//   moves the window for `-webkit-app-region: drag`.
// - Files dropped on the window from another program, found on WebKitGTK 2.50.6 and 2.54.3 (Debian 12 and 13):
//   since the fix for CVE-2025-13947 the page's drop event carries no files on the non-Apple ports (WebKit bug
//   323277). The shell reads the drag's local files and hands the first to the page (wkg_file_drops.*,
//   shell_scripts.hpp); it steps aside for a drop that carries files, and can go when the engine gives them
//   to the page again.
#include <webkit2/webkit2.h>

namespace corvina::gtk {

// Gives a response of the own scheme its content type. WebKit loads the body by the type set on the response,
// but the page's script sees only the response's HTTP header list (Response.headers), where the type must
// appear as well (found on WebKitGTK 2.50.6). Can become a plain webkit_uri_scheme_response_set_content_type() call when that alone shows
// in the page's Response.headers.
void set_content_type(WebKitURISchemeResponse* response, SoupMessageHeaders* headers, const char* type);

// Keeps WebKit's drawing on the CPU, as the web view's settings already ask (no hardware acceleration). Found on
// WebKitGTK 2.50.6: even then the UI process sets up its DMA-BUF renderer before it starts the network process,
// and the web process paints through GL, which on a machine without a GPU runs on Mesa's software rasteriser;
// together they delay the first frame by about a tenth of a second. The engine's own switches turn both off; a
// value the user has set is kept. Must run before the first web view is made. Can go when WebKit skips that
// work for views that never composite.
void keep_drawing_on_cpu();

} // namespace corvina::gtk
