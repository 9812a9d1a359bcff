#pragma once
// Cross-origin answers: the page runs on its own origin, so every answer it reads must name that origin.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvina::speech {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

class CorsPolicy {
public:
    explicit CorsPolicy(std::vector<std::string> allowed_origins) : m_allowed(std::move(allowed_origins)) {}

    bool allows(std::string_view origin) const;

    // Headers for any answer to a request from `origin` (empty when there is none). An origin that is
    // not allowed gets no Access-Control-Allow-Origin, so its browser withholds the answer; the request
    // itself is still served, as it would be without a browser.
    HeaderList answer_headers(std::string_view origin) const;

    // Headers for the answer to a preflight: the above plus the methods and request headers allowed.
    HeaderList preflight_headers(std::string_view origin, std::string_view requested_headers) const;

private:
    std::vector<std::string> m_allowed;
};

} // namespace corvina::speech
