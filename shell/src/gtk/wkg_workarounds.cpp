#include "wkg_workarounds.hpp"

#include <glib.h>
#include <libsoup/soup.h>

namespace corvina::gtk {

void set_content_type(WebKitURISchemeResponse* response, SoupMessageHeaders* headers, const char* type) {
    webkit_uri_scheme_response_set_content_type(response, type);
    soup_message_headers_replace(headers, "Content-Type", type);
}

void keep_drawing_on_cpu() {
    // Read by the UI process when the first view is made and inherited by the web process it starts.
    constexpr bool keep_users_value = false;
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", keep_users_value);
    g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", keep_users_value);
}

} // namespace corvina::gtk
