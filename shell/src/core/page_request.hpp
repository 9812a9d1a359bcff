#pragma once
// Answers a request of the webview on the own origin from the page store.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "media_types.hpp"
#include "page_store.hpp"

namespace corvina {

struct PageResponse {
    int status;
    std::vector<std::pair<std::string, std::string>> headers;  // exactly what is sent, in order
    std::string body;
};

// `uri` is the request's full address as text; method, headers and body play no part. The answer's content
// type comes from the page and `media_types`.
PageResponse answer_page_request(const PageStore& pages, std::string_view uri, const MediaTypes& media_types);

} // namespace corvina
