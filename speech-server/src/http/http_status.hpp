#pragma once
// The HTTP status for each kind of failure, and the JSON body every failure is answered with.
#include <string>

#include "common/speech_error.hpp"

namespace corvina::speech {

// The statuses the server answers with, by their names in RFC 9110 (and RFC 6585 for 431).
enum class HttpStatus : unsigned {
    ok = 200,
    no_content = 204,
    bad_request = 400,
    forbidden = 403,
    not_found = 404,
    content_too_large = 413,
    unsupported_media_type = 415,
    unprocessable_content = 422,
    request_header_fields_too_large = 431,
    internal_server_error = 500,
    service_unavailable = 503,
};

constexpr unsigned code_of(HttpStatus status) { return static_cast<unsigned>(status); }

// A status with its JSON body.
struct Answer {
    HttpStatus status = HttpStatus::ok;
    std::string json;
};

// The one place where a kind of failure becomes a status.
HttpStatus http_status(ErrorKind kind);

// {"detail": "..."}
std::string error_body(const std::string& detail);

} // namespace corvina::speech
