#pragma once
// The HTTP status for each kind of failure, and the JSON body every failure is answered with.
#include <string>

#include "common/speech_error.hpp"

namespace corvina::speech {

// A status with its JSON body.
struct Answer {
    int status = 200;
    std::string json;
};

int http_status(ErrorKind kind);

// {"detail": "..."}
std::string error_body(const std::string& detail);

} // namespace corvina::speech
