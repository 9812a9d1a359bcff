/*
 * Maps failure kinds to HTTP statuses and wraps a failure's text in JSON.
 */
#include "http/http_status.hpp"

#include <nlohmann/json.hpp>

namespace corvina::speech {

int http_status(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::MalformedRequest: return 400;
    case ErrorKind::TooLarge: return 413;
    case ErrorKind::UndecodableAudio: return 415;
    case ErrorKind::InvalidField: return 422;
    case ErrorKind::Busy:
    case ErrorKind::Unavailable: return 503;
    case ErrorKind::Internal: break;
    }
    return 500;
}

std::string error_body(const std::string& detail) {
    // Invalid UTF-8 in the detail becomes U+FFFD; with dump's default strict handler it would
    // throw while the error is being reported.
    return nlohmann::json{{"detail", detail}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace corvina::speech
