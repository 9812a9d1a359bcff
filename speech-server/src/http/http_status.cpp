/*
 * Maps the kind of a failure to the HTTP status that answers it, and wraps its text in a JSON
 * body.
 */
#include "http/http_status.hpp"

#include <nlohmann/json.hpp>

namespace corvina::speech {

HttpStatus http_status(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::MalformedRequest: return HttpStatus::bad_request;
    case ErrorKind::TooLarge: return HttpStatus::content_too_large;
    case ErrorKind::UndecodableAudio: return HttpStatus::unsupported_media_type;
    case ErrorKind::InvalidField: return HttpStatus::unprocessable_content;
    case ErrorKind::Busy:
    case ErrorKind::Unavailable: return HttpStatus::service_unavailable;
    case ErrorKind::Internal: break;
    }
    return HttpStatus::internal_server_error;
}

std::string error_body(const std::string& detail) {
    // The replace handler writes U+FFFD for invalid UTF-8, where the default one throws; a detail
    // may quote raw header bytes, as RequestGuard's do.
    return nlohmann::json{{"detail", detail}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace corvina::speech
