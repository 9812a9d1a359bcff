#include "wkg_workarounds.hpp"

#include <libsoup/soup.h>

namespace corvina::gtk {

void set_content_type(WebKitURISchemeResponse* response, SoupMessageHeaders* headers, const char* type) {
    webkit_uri_scheme_response_set_content_type(response, type);
    soup_message_headers_replace(headers, "Content-Type", type);
}

} // namespace corvina::gtk
