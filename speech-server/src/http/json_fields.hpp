#pragma once
// Reading a JSON request body and its fields, with the errors a caller can act on: 400 for a body
// that is not a JSON object, 422 for a field that is missing or of the wrong type. The shell reads its native
// commands' arguments by other rules and texts (see its command_arguments.hpp), so the two readers stay apart.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/speech_error.hpp"

namespace corvina::speech {

SpeechResult<nlohmann::json> parse_json_object(std::string_view body);

class JsonFields {
public:
    explicit JsonFields(const nlohmann::json& object) : m_object(object) {}

    SpeechResult<std::string> required_string(std::string_view name) const;
    // A field set to null counts as absent.
    SpeechResult<std::optional<std::string>> optional_string(std::string_view name) const;
    SpeechResult<std::optional<bool>> optional_bool(std::string_view name) const;
    SpeechResult<std::optional<double>> optional_number(std::string_view name) const;

private:
    const nlohmann::json* find(std::string_view name) const;

    const nlohmann::json& m_object;
};

Error<SpeechError> invalid_field(std::string_view name, std::string_view problem);

} // namespace corvina::speech
