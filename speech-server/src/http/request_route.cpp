/*
 * Maps a method and a path to a route by exact, case-sensitive comparison; the path must already
 * be without its query.
 */
#include "http/request_route.hpp"

namespace corvina::speech {

std::string_view path_of(std::string_view target) { return target.substr(0, target.find('?')); }

Route route_of(std::string_view method, std::string_view path) {
    using enum Route::Kind;
    // Settled before the path is looked at, so OPTIONS for an unknown path is still a Preflight.
    if (method == "OPTIONS") return {Preflight};
    if (method == "GET" || method == "HEAD") {
        if (path == "/health") return {Health};
        if (path == "/v1/asr/status") return {AsrStatus};
        return {Unknown};
    }
    if (method == "POST") {
        for (const auto endpoint : {HeavyEndpoint::Transcribe, HeavyEndpoint::Speech})
            if (path == endpoint_path(endpoint)) return {Heavy, endpoint};
    }
    return {Unknown};
}

} // namespace corvina::speech
