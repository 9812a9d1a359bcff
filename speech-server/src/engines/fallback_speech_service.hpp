#pragma once
// Two sets of engines as one: each request goes to the preferred engines when they can serve it now, else to
// the fallback. With --engine auto the neural engine is preferred and the classical one serves meanwhile.
#include <memory>

#include "service/speech_service.hpp"

namespace corvina::speech {

class FallbackSpeechService final : public SpeechService {
public:
    FallbackSpeechService(std::unique_ptr<SpeechService> preferred, std::unique_ptr<SpeechService> fallback)
        : m_preferred(std::move(preferred)), m_fallback(std::move(fallback)) {}

    void start() override;
    // Each capability lists the preferred engines first.
    ServiceHealth health() const override;
    bool transcription_available() const override;
    SpeechResult<Transcript> transcribe(std::span<const std::uint8_t> audio_file) override;
    SpeechResult<SynthesizedSpeech> synthesise(const SpeechRequest& request) override;

private:
    std::unique_ptr<SpeechService> m_preferred;
    std::unique_ptr<SpeechService> m_fallback;
};

} // namespace corvina::speech
