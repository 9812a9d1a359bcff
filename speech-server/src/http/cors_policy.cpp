/*
 * Builds cross-origin headers by looking the request's origin up in the configured list; a
 * preflight's headers start from those of an ordinary answer and grow only if the origin is
 * allowed.
 */
#include "http/cors_policy.hpp"

#include <algorithm>

namespace corvina::speech {
namespace {

constexpr const char* allowed_methods = "GET, POST, OPTIONS";
constexpr const char* default_allowed_headers = "Content-Type";
constexpr const char* preflight_max_age_seconds = "600";

} // namespace

bool CorsPolicy::allows(std::string_view origin) const {
    // An exact comparison: case, scheme and port all count, and an empty origin is refused even if
    // the list holds an empty entry.
    return !origin.empty() && std::find(m_allowed.begin(), m_allowed.end(), origin) != m_allowed.end();
}

HeaderList CorsPolicy::answer_headers(std::string_view origin) const {
    // Caches must not hand one origin's answer to another.
    HeaderList headers{{"Vary", "Origin"}};
    if (allows(origin)) headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
    return headers;
}

HeaderList CorsPolicy::preflight_headers(std::string_view origin, std::string_view requested_headers) const {
    HeaderList headers = answer_headers(origin);
    if (!allows(origin)) return headers;
    headers.emplace_back("Access-Control-Allow-Methods", allowed_methods);
    // Echoes whatever headers the preflight asked for, so "X-Test" is answered with "X-Test"
    // alone, without Content-Type added.
    headers.emplace_back("Access-Control-Allow-Headers",
                         requested_headers.empty() ? default_allowed_headers : std::string(requested_headers));
    headers.emplace_back("Access-Control-Max-Age", preflight_max_age_seconds);
    return headers;
}

} // namespace corvina::speech
