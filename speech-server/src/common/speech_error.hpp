#pragma once
// What went wrong in a speech request, by kind; the HTTP layer turns each kind into its status code.
#include <string>

#include "corvina/result.hpp"

namespace corvina::speech {

enum class ErrorKind {
    MalformedRequest, // the body is not JSON, or a base64 text is not valid base64
    TooLarge,         // the body or the audio exceeds a limit
    UndecodableAudio, // the bytes are not audio in a format the server reads
    InvalidField,     // a field is missing, has the wrong type or an unusable value
    Busy,             // too many heavy jobs are waiting
    Unavailable,      // the engine needed for the request is not loaded
    Internal,         // a fault of the server itself
};

struct SpeechError {
    ErrorKind kind;
    std::string detail;
};

template <class T>
using SpeechResult = Result<T, SpeechError>;

inline Unexpected<SpeechError> fail(ErrorKind kind, std::string detail) {
    return Unexpected{SpeechError{kind, std::move(detail)}};
}

} // namespace corvina::speech
