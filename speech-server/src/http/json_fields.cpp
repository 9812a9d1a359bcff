/*
 * Reads a request body in two steps: parse_json_object turns the text into a JSON object or an
 * error, then JsonFields looks up single fields and checks their types. Its typed readers all go
 * through find, so an absent field and a null one look alike to them. JsonFields holds only a
 * reference, so the parsed object must outlive it.
 */
#include "http/json_fields.hpp"

namespace corvina::speech {

Error<SpeechError> invalid_field(std::string_view name, std::string_view problem) {
    return Error{ErrorKind::InvalidField, "Field \"" + std::string(name) + "\" " + std::string(problem)};
}

SpeechResult<nlohmann::json> parse_json_object(std::string_view body) {
    // With exceptions turned off, a syntax error comes back as a discarded value, which has to be
    // tested for.
    nlohmann::json value = nlohmann::json::parse(body, nullptr, false);
    if (value.is_discarded()) return Error{ErrorKind::MalformedRequest, "The request body is not valid JSON"};
    if (!value.is_object()) return Error{ErrorKind::MalformedRequest, "The request body must be a JSON object"};
    return value;
}

const nlohmann::json* JsonFields::find(std::string_view name) const {
    const auto field = m_object.find(name);
    if (field == m_object.end() || field->is_null()) return nullptr;
    return &*field;
}

SpeechResult<std::string> JsonFields::required_string(std::string_view name) const {
    // TRY passes a type error on, so 5 gives "must be a string" and null gives "is required"; an
    // empty string is accepted.
    auto value = TRY(optional_string(name));
    if (!value) return invalid_field(name, "is required");
    return std::move(*value);
}

SpeechResult<std::optional<std::string>> JsonFields::optional_string(std::string_view name) const {
    const nlohmann::json* field = find(name);
    if (!field) return std::optional<std::string>{};
    if (!field->is_string()) return invalid_field(name, "must be a string");
    return std::optional<std::string>{field->get<std::string>()};
}

SpeechResult<std::optional<bool>> JsonFields::optional_bool(std::string_view name) const {
    const nlohmann::json* field = find(name);
    if (!field) return std::optional<bool>{};
    if (!field->is_boolean()) return invalid_field(name, "must be true or false");
    return std::optional<bool>{field->get<bool>()};
}

SpeechResult<std::optional<double>> JsonFields::optional_number(std::string_view name) const {
    const nlohmann::json* field = find(name);
    if (!field) return std::optional<double>{};
    // Integers count too: 3 is read as 3.0, while "3" is refused.
    if (!field->is_number()) return invalid_field(name, "must be a number");
    return std::optional<double>{field->get<double>()};
}

} // namespace corvina::speech
