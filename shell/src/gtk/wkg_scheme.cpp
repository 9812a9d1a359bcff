#include "wkg_scheme.hpp"

#include <libsoup/soup.h>

#include <string>
#include <utility>

#include "core/app_config.hpp"
#include "core/page_request.hpp"
#include "gio_media_types.hpp"
#include "glib_handles.hpp"
#include "wkg_workarounds.hpp"

namespace corvina::gtk {
namespace {

// The response body moves into the GBytes that the input stream reads, without a copy.
GBytesPtr take_body(std::string body) {
    auto* owned = new std::string(std::move(body));
    return GBytesPtr(g_bytes_new_with_free_func(owned->data(), owned->size(),
                                                [](gpointer text) { delete static_cast<std::string*>(text); },
                                                owned));
}

void answer_request(WebKitURISchemeRequest* request, gpointer pages) {
    // The request's method, headers and body play no part in the answer; the body is never read.
    static const GioMediaTypes media_types;
    PageResponse answer = answer_page_request(*static_cast<const PageStore*>(pages),
                                              webkit_uri_scheme_request_get_uri(request), media_types);
    const auto length = static_cast<gint64>(answer.body.size());
    GBytesPtr body = take_body(std::move(answer.body));
    auto stream = adopt(g_memory_input_stream_new_from_bytes(body.get()));
    auto response = adopt(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);

    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : answer.headers) {
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
            set_content_type(response.get(), headers, value.c_str());
        } else {
            soup_message_headers_append(headers, name.c_str(), value.c_str());
        }
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers over
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

} // namespace

void serve_own_scheme(WebKitWebContext* context, const PageStore& pages) {
    // Not registered as secure: a secure origin would block the page's plain-HTTP requests to the speech
    // server as mixed content.
    webkit_web_context_register_uri_scheme(context, std::string(app_config.scheme).c_str(), answer_request,
                                           const_cast<PageStore*>(&pages), nullptr);
}

} // namespace corvina::gtk
