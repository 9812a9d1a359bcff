// Any body to each POST endpoint of the speech server (and the two GET ones): every answer is a JSON object
// with a status the interface allows, a failure always carries a text `detail`, and the engines only ever
// see requests that passed every check.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <future>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "http/speech_api.hpp"
#include "service/job_gate.hpp"

namespace {

using namespace corvina::speech;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Engines that check what reaches them and answer at once.
class CheckingService final : public SpeechService {
public:
    ServiceHealth health() const override {
        const EngineHealth ready = EngineHealth::ready("fuzz", "fuzz");
        return {.transcription = {.engines = {ready}}, .synthesis = {.engines = {ready}}};
    }
    bool transcription_available() const override { return true; }

    SpeechResult<Transcript> transcribe(std::span<const std::uint8_t>) override {
        return Transcript{.text = "heard", .language = "en", .engine = "fuzz"};
    }

    SpeechResult<SynthesizedSpeech> synthesise(const SpeechRequest& request) override {
        FUZZ_CHECK(!request.text.empty());
        FUZZ_CHECK(!is_blank(request.text.front()) && !is_blank(request.text.back()));
        FUZZ_CHECK(request.text.size() <= 4 * SpeechApi::max_text_characters);
        return SynthesizedSpeech{.wav = {'R', 'I', 'F', 'F'}, .backend = "fuzz", .device = "cpu", .sample_rate = 16000};
    }
};

const std::set<HttpStatus> allowed_statuses = {HttpStatus::ok, HttpStatus::bad_request, HttpStatus::content_too_large,
                                               HttpStatus::unsupported_media_type, HttpStatus::unprocessable_content,
                                               HttpStatus::service_unavailable};

// A heavy request answered as the server answers it, on its reader and job threads; waits for the answer.
Answer answer_heavy(SpeechApi& api, const JobGate::Ticket& ticket, HeavyEndpoint endpoint, std::string body) {
    std::promise<Answer> answered;
    auto answer = answered.get_future();
    api.answer_on_worker(ticket, endpoint, std::move(body), [&](Answer made) { answered.set_value(std::move(made)); });
    return answer.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CheckingService service;
    static JobGate gate(1, 1);
    static SpeechApi api(service, gate);

    FuzzedDataProvider input(data, size);
    const int endpoint = input.ConsumeIntegralInRange(0, 3);
    const std::string body = input.ConsumeRemainingBytesAsString();

    const auto ticket = api.admit_heavy_request();
    FUZZ_CHECK(ticket.has_value());
    Answer answer;
    switch (endpoint) {
    case 0: answer = answer_heavy(api, *ticket, HeavyEndpoint::Transcribe, body); break;
    case 1: answer = answer_heavy(api, *ticket, HeavyEndpoint::Speech, body); break;
    case 2: answer = api.health(); break;
    default: answer = api.asr_status(); break;
    }
    FUZZ_CHECK(allowed_statuses.contains(answer.status));
    const auto json = nlohmann::json::parse(answer.json, nullptr, false);
    FUZZ_CHECK(json.is_object());
    if (answer.status != HttpStatus::ok) {
        FUZZ_CHECK(json.contains("detail") && json["detail"].is_string() && !json["detail"].empty());
    } else if (endpoint == 0) {
        FUZZ_CHECK(json.at("text") == "heard" && json.at("language") == "en");
    } else if (endpoint == 1) {
        FUZZ_CHECK(json.at("audio_base64") == "UklGRg==" && json.at("sample_rate") == 16000);
    }
    return 0;
}
