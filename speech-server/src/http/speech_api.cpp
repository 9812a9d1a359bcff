#include "http/speech_api.hpp"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "corvina/base64.hpp"
#include "corvina/utf8.hpp"
#include "http/http_status.hpp"
#include "http/json_fields.hpp"

namespace corvina::speech {
namespace {

using nlohmann::json;

Answer success(const json& value) {
    return {HttpStatus::ok, value.dump(-1, ' ', false, json::error_handler_t::replace)};
}

Answer failure(const SpeechError& error) { return {http_status(error.kind), error_body(error.detail)}; }

// The result is a view into `text`, so a caller that keeps it must copy it. Text made of blanks
// alone gives an empty view.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

SpeechResult<std::vector<std::uint8_t>> audio_field(std::string_view name, const std::string& text) {
    auto bytes = base64_decode(text);
    if (!bytes) return Error{ErrorKind::MalformedRequest, "Field \"" + std::string(name) + "\" is not valid base64"};
    return std::move(*bytes);
}

// The body is given up as soon as it is parsed, and the parsed record as soon as the request is read from
// it: a waiting request then holds its decoded audio only, not two or three copies of a body of up to
// --max-body-mb.
SpeechResult<nlohmann::json> parse_body(std::string body) { return parse_json_object(body); }

SpeechResult<std::vector<std::uint8_t>> read_transcription_request(std::string body) {
    const auto object = TRY(parse_body(std::move(body)));
    const auto encoded = TRY(JsonFields(object).required_string("audio_base64"));
    return audio_field("audio_base64", encoded);
}

// The whole synthesis record, checked field by field before any work starts.
SpeechResult<SpeechRequest> read_speech_fields(const JsonFields& fields) {
    SpeechRequest request;
    auto text = TRY(fields.required_string("text"));
    request.text = std::string(trimmed(text));
    if (request.text.empty()) return invalid_field("text", "must not be empty");
    if (utf8_length(request.text) > SpeechApi::max_text_characters)
        return invalid_field("text", "is longer than " + std::to_string(SpeechApi::max_text_characters) + " characters");

    auto prompt_audio = TRY(fields.optional_string("prompt_audio_base64"));
    auto reference_audio = TRY(fields.optional_string("reference_audio_base64"));
    auto prompt_text = TRY(fields.optional_string("prompt_text"));
    request.reference_text = prompt_text.value_or("");

    for (const char* name : {"cfg_value", "inference_timesteps"}) {
        TRY(fields.optional_number(name));
    }
    for (const char* name : {"normalize_text", "denoise_conditioning_audio", "retry_badcase"}) {
        TRY(fields.optional_bool(name));
    }
    request.normalize_text = fields.optional_bool("normalize_text")->value_or(true);
    request.denoise_reference = fields.optional_bool("denoise_conditioning_audio")->value_or(false);

    auto format = TRY(fields.optional_string("response_format"));
    if (format.value_or("base64") != "base64") return invalid_field("response_format", "must be \"base64\"");

    // The reference audio is the voice to match; the prompt audio is the same recording for clients
    // that send one field only. Both must be valid base64 when present.
    std::optional<std::vector<std::uint8_t>> prompt_bytes;
    if (prompt_audio && (!reference_audio || *reference_audio != *prompt_audio)) {
        prompt_bytes = TRY(audio_field("prompt_audio_base64", *prompt_audio));
    }
    if (reference_audio) {
        request.reference = TRY(audio_field("reference_audio_base64", *reference_audio));
    } else {
        request.reference = std::move(prompt_bytes);
    }
    return request;
}

// Runs `work`; a library's exception inside (the server's own code reports failures as values) becomes the
// 500 answer that names the request it broke.
template <class Work>
std::optional<Answer> failure_of(HeavyEndpoint endpoint, Work work) {
    std::string failure = "The server failed while answering POST " + std::string(endpoint_path(endpoint));
    try {
        work();
        return std::nullopt;
    } catch (const std::exception& exception) {
        failure += std::string(": ") + exception.what();
    } catch (...) {
    }
    return Answer{HttpStatus::internal_server_error, error_body(failure)};
}

SpeechResult<SpeechRequest> read_speech_request(std::string body) {
    const auto object = TRY(parse_body(std::move(body)));
    return read_speech_fields(JsonFields(object));
}

json engine_json(const EngineHealth& engine) {
    json value = {{"engine", engine.engine}, {"model", engine.model}, {"state", state_name(engine.state)}};
    if (engine.state == ModelState::Loading)
        value["loading"] = {{"stage", engine.progress.stage}, {"done", engine.progress.done}, {"total", engine.progress.total}};
    if (engine.state == ModelState::Unavailable) value["why"] = engine.why;
    return value;
}

// {"serving": the engine that answers now or null, "engines": every engine that can serve it, preferred first}.
json capability_json(const CapabilityHealth& capability) {
    json engines = json::array();
    for (const EngineHealth& engine : capability.engines) engines.push_back(engine_json(engine));
    const EngineHealth* serving = capability.serving();
    return {{"serving", serving ? json(serving->engine) : json(nullptr)}, {"engines", std::move(engines)}};
}

} // namespace

// The server takes work whatever its engines' states: each request that cannot be served says why.
Answer SpeechApi::health() const {
    const ServiceHealth health = m_service.health();
    return success({{"status", "ok"},
                    {"transcription", capability_json(health.transcription)},
                    {"synthesis", capability_json(health.synthesis)}});
}

Answer SpeechApi::asr_status() const { return success({{"available", m_service.transcription_available()}}); }

Answer SpeechApi::busy_answer() {
    return failure({ErrorKind::Busy, "The speech server is busy with other requests; try again in a moment"});
}

SpeechApi::ReadRequest SpeechApi::read_transcription(std::string body) {
    auto audio = read_transcription_request(std::move(body));
    if (!audio) return failure(audio.error());
    if (!m_service.transcription_available())
        return failure({ErrorKind::Unavailable, unavailable_detail("Transcription", m_service.health().transcription)});
    return [this, audio = std::move(*audio)] {
        const auto transcript = m_service.transcribe(audio);
        if (!transcript) return failure(transcript.error());
        return success({{"text", transcript->text}, {"language", transcript->language}, {"engine", transcript->engine}});
    };
}

SpeechApi::ReadRequest SpeechApi::read_speech(std::string body) {
    auto request = read_speech_request(std::move(body));
    if (!request) return failure(request.error());
    return [this, request = std::move(*request)] {
        const auto speech = m_service.synthesise(request);
        if (!speech) return failure(speech.error());
        // The WAV is encoded inside the work, so this cost falls on the second task and an
        // exception from it is caught there too.
        return success({{"audio_base64", base64_encode(speech->wav)},
                        {"backend", speech->backend},
                        {"device", speech->device},
                        {"sample_rate", speech->sample_rate}});
    };
}

// Routing and the 500 text both take the path from here. Any value but Transcribe gives
// "/v1/speech", so a further endpoint needs its own case.
std::string_view endpoint_path(HeavyEndpoint endpoint) {
    return endpoint == HeavyEndpoint::Transcribe ? "/v1/transcribe" : "/v1/speech";
}

void SpeechApi::answer_on_worker(const JobGate::Ticket& ticket, HeavyEndpoint endpoint, std::string body,
                                 std::function<void(Answer)> done) {
    // The ticket outlives both tasks: its holder waits for `done`.
    m_heavy_jobs.read(ticket, [this, ticket = &ticket, endpoint, body = std::move(body), done = std::move(done)]() mutable {
        // A placeholder for the lambda to assign to; it is not looked at when reading fails, as
        // that path returns first.
        ReadRequest read = Answer{};
        if (auto failed = failure_of(endpoint, [&] {
                read = endpoint == HeavyEndpoint::Transcribe ? read_transcription(std::move(body)) : read_speech(std::move(body));
            }))
            return done(std::move(*failed));
        // A refused request ends here and takes no engine task. The return matters: once `done`
        // has been called, the ticket's holder may stop waiting, so the ticket must not be used
        // after it.
        if (auto* answer = std::get_if<Answer>(&read)) return done(std::move(*answer));
        // `done` moves on with the work, so from here the second task alone is responsible for
        // calling it.
        m_heavy_jobs.post(*ticket, [endpoint, work = std::move(std::get<EngineWork>(read)), done = std::move(done)] {
            Answer answer;
            // An exception from the engine leaves `answer` unassigned, and the 500 answer takes
            // its place before `done` is called.
            if (auto failed = failure_of(endpoint, [&] { answer = work(); })) answer = std::move(*failed);
            done(std::move(answer));
        });
    });
}

} // namespace corvina::speech
