// Any address text as a page request: the one stored page always comes back whole, as HTML, with exactly
// the two headers; percent-decoding always gives valid UTF-8 and leaves text without "%" alone.
#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/page_request.hpp"
#include "core/page_store.hpp"
#include "core/percent_decoding.hpp"
#include "fuzz_check.hpp"

namespace {

// GLib's check refuses NUL, which is valid UTF-8 (and may come from "%00").
bool valid_utf8(std::string_view text) {
    std::string without_nul(text);
    std::replace(without_nul.begin(), without_nul.end(), '\0', ' ');
    return g_utf8_validate_len(without_nul.data(), without_nul.size(), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const corvina::PageStore pages(corvina::embedded_pages());
    static const std::string index_page = pages.lookup("index.html").value();
    const std::string_view uri(reinterpret_cast<const char*>(data), size);

    static const corvina::NoMediaTypes media_types;  // the stored page is HTML by its own opening
    const auto response = corvina::answer_page_request(pages, uri, media_types);
    FUZZ_CHECK(response.status == 200);
    FUZZ_CHECK(response.body == index_page);
    FUZZ_CHECK(response.headers.size() == 2);
    FUZZ_CHECK(response.headers[0].first == "Access-Control-Allow-Origin");
    FUZZ_CHECK(response.headers[0].second == "corvina://localhost");
    FUZZ_CHECK(response.headers[1].first == "Content-Type");
    FUZZ_CHECK(response.headers[1].second == "text/html");

    const auto decoded = corvina::percent_decode_utf8(uri);
    FUZZ_CHECK(valid_utf8(decoded));
    if (uri.find('%') == std::string_view::npos && valid_utf8(uri)) FUZZ_CHECK(decoded == uri);
    return 0;
}
