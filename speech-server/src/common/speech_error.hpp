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

} // namespace corvina::speech

namespace corvina {

// A speech failure is spelt like any other: `return Error{ErrorKind::Busy, "detail"};`.
Error(speech::ErrorKind, std::string) -> Error<speech::SpeechError>;

} // namespace corvina
