/*
 * Tests a request's Host, then its Origin, then the content type of a POST, and returns the first
 * refusal met, or nothing. The accepted host names are brought to one form when the guard is
 * built, lower case with IPv6 addresses in brackets, so that host_allowed can compare them
 * directly with the name split_host cuts out. The guard keeps a reference to the CORS policy,
 * which must outlive it.
 */
#include "http/request_guard.hpp"

#include <algorithm>
#include <cctype>

namespace corvina::speech {
namespace {

constexpr int default_http_port = 80;

std::string lower_case(std::string_view text) {
    std::string lowered(text);
    // Taking unsigned char matters: tolower is undefined for negative values, which bytes above
    // 127 can be as plain char.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lowered;
}

// IPv6 addresses appear in brackets in a Host header.
std::string host_name_form(std::string_view address) {
    if (address.find(':') != std::string_view::npos && address.front() != '[') return "[" + lower_case(address) + "]";
    return lower_case(address);
}

struct HostAndPort {
    std::string_view name;
    std::optional<std::string_view> port;
};

HostAndPort split_host(std::string_view host) {
    // An IPv6 address has colons of its own, so a bracketed name ends at its bracket: "[::1]:8080"
    // gives "[::1]" and "8080". The host must not be empty, as front() is read here.
    const std::size_t name_end = host.front() == '[' ? host.find(']') : host.rfind(':');
    if (name_end == std::string_view::npos) return {host, std::nullopt};
    if (host.front() == '[') {
        const std::string_view rest = host.substr(name_end + 1);
        if (rest.empty()) return {host, std::nullopt};
        if (rest.front() != ':') return {host, std::string_view{}}; // malformed: matches no port
        return {host.substr(0, name_end + 1), rest.substr(1)};
    }
    return {host.substr(0, name_end), host.substr(name_end + 1)};
}

bool is_json(std::string_view content_type) {
    // Parameters are cut off first, so "application/json; charset=utf-8" passes; without a
    // semicolon the whole text is kept.
    const std::string_view media_type = content_type.substr(0, content_type.find(';'));
    const auto first = media_type.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    const auto last = media_type.find_last_not_of(" \t");
    return lower_case(media_type.substr(first, last - first + 1)) == "application/json";
}

Answer refused(HttpStatus status, const std::string& detail) { return {status, error_body(detail)}; }

} // namespace

RequestGuard::RequestGuard(const CorsPolicy& cors, const std::string& bound_host,
                           const std::vector<std::string>& extra_host_names, int port)
    : m_cors(cors), m_host_names{"localhost", "127.0.0.1", "[::1]", host_name_form(bound_host)},
      m_port(std::to_string(port)) {
    for (const auto& name : extra_host_names) m_host_names.push_back(host_name_form(name));
}

bool RequestGuard::host_allowed(std::string_view host) const {
    if (host.empty()) return false;
    const auto [name, port] = split_host(host);
    // A Host without a port matches only when the server's port is 80; "localhost:" has an empty
    // port, which matches none.
    const bool port_matches = port ? *port == m_port : m_port == std::to_string(default_http_port);
    return port_matches && std::find(m_host_names.begin(), m_host_names.end(), lower_case(name)) != m_host_names.end();
}

std::optional<Answer> RequestGuard::refusal(const RequestHeaders& request) const {
    if (request.host && !host_allowed(*request.host))
        return refused(HttpStatus::forbidden, "Host \"" + std::string(*request.host) +
                                      "\" does not name this server; requests must be addressed to it by its address, a "
                                      "loopback name or a name given with --allow-host");
    if (request.origin && !m_cors.allows(*request.origin))
        return refused(HttpStatus::forbidden, "Origin \"" + std::string(*request.origin) +
                                      "\" may not use this server; allow it with --allow-origin");
    if (request.method == "POST" && !(request.content_type && is_json(*request.content_type)))
        return refused(HttpStatus::unsupported_media_type, "The request body must be JSON, sent with Content-Type: application/json");
    return std::nullopt;
}

} // namespace corvina::speech
