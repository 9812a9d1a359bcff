/*
 * Hands a synthesis request straight to the callable kept from construction and answers the
 * service's other questions with constants, so a test decides how synthesis ends while
 * transcription reports itself as unavailable.
 */
#pragma once
// A speech service whose synthesis runs a function given by the test, for the HTTP side's unit tests.
#include <functional>
#include <utility>

#include "service/speech_service.hpp"

namespace corvina::speech::testing {

class FakeSpeechService final : public SpeechService {
public:
    using Synthesis = std::function<SpeechResult<SynthesizedSpeech>(const SpeechRequest&)>;

    explicit FakeSpeechService(Synthesis synthesis = [](const SpeechRequest&) { return SynthesizedSpeech{}; })
        : m_synthesis(std::move(synthesis)) {}

    ServiceHealth health() const override {
        return {.transcription = {.engines = {EngineHealth::unavailable("fake", "", "no recogniser")}},
                .synthesis = {.engines = {EngineHealth::ready("fake", "")}}};
    }
    // Agrees with health(), whose transcription engine is unavailable; the two answers have to
    // change together, or the fake contradicts itself.
    bool transcription_available() const override { return false; }
    SpeechResult<Transcript> transcribe(std::span<const std::uint8_t>) override { return Transcript{}; }
    SpeechResult<SynthesizedSpeech> synthesise(const SpeechRequest& request) override { return m_synthesis(request); }

private:
    Synthesis m_synthesis;
};

} // namespace corvina::speech::testing
