#pragma once
// Who may use the server, decided from a request's headers before any work: only the application's page
// and the allowed origins (a page of any other site must not make the server work), only requests addressed
// to this server by name (a rebound DNS name must not read the answers), and only JSON bodies (a text/plain
// POST needs no preflight, so a browser would send it from any site).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/cors_policy.hpp"
#include "http/http_status.hpp"

namespace corvina::speech {

struct RequestHeaders {
    std::string_view method;
    std::optional<std::string_view> host;
    std::optional<std::string_view> origin;
    std::optional<std::string_view> content_type;
};

class RequestGuard {
public:
    // A Host header may name the loopback names, `bound_host` and each of `extra_host_names`, each with `port`
    // (or without a port when that is 80).
    RequestGuard(const CorsPolicy& cors, const std::string& bound_host, const std::vector<std::string>& extra_host_names,
                 int port);

    // The 403 or 415 answer for a request that may not be served, or nothing. Requests without an Origin
    // (command-line tools, scripts on this machine) pass the origin test.
    std::optional<Answer> refusal(const RequestHeaders& request) const;

private:
    bool host_allowed(std::string_view host) const;

    const CorsPolicy& m_cors;
    std::vector<std::string> m_host_names; // lower case
    std::string m_port;
};

} // namespace corvina::speech
