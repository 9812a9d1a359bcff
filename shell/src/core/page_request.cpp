#include "page_request.hpp"

#include "app_config.hpp"
#include "content_type.hpp"
#include "own_origin.hpp"
#include "percent_decoding.hpp"

namespace corvina {
namespace {

constexpr std::string_view index_page = "index.html";

// The request path P: the address's path on the own origin (empty elsewhere), one trailing "/" removed,
// percent-decoded; empty becomes the index page, otherwise one leading "/" is removed.
std::string requested_path(std::string_view uri) {
    auto path = own_origin_path(uri).value_or(std::string_view{});
    if (path.ends_with('/')) path.remove_suffix(1);
    auto decoded = percent_decode_utf8(path);
    if (decoded.empty()) return std::string(index_page);
    if (decoded.front() == '/') decoded.erase(0, 1);
    return decoded;
}

// The first of P, P.html, P/index.html and the index page that the store holds.
std::optional<std::string> find_page(const PageStore& pages, const std::string& path) {
    for (const auto& candidate : {path, path + ".html", path + "/index.html", std::string(index_page)}) {
        if (auto page = pages.lookup(candidate)) return page;
    }
    return std::nullopt;
}

} // namespace

PageResponse answer_page_request(const PageStore& pages, std::string_view uri, const MediaTypes& media_types) {
    const auto path = requested_path(uri);
    auto page = find_page(pages, path);
    if (!page) {
        return {.status = 500,
                .headers = {{"Access-Control-Allow-Origin", std::string(own_origin)}, {"Content-Type", "text/plain"}},
                .body = "asset not found: " + path};
    }
    auto type = content_type_of(path, *page, media_types);
    return {.status = 200,
            .headers = {{"Access-Control-Allow-Origin", std::string(own_origin)}, {"Content-Type", std::move(type)}},
            .body = std::move(*page)};
}

} // namespace corvina
