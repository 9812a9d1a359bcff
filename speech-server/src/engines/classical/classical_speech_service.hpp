#pragma once
// The classical speech engines behind the service interface: FFmpeg intake, pocketsphinx recognition,
// matched flite/espeak-ng synthesis, WAV output.
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "engines/classical/asr/recognizer.hpp"
#include "service/speech_service.hpp"
#include "engines/classical/tts/reference_cache.hpp"
#include "engines/classical/tts/synthesizer.hpp"

namespace corvina::speech {

class ClassicalSpeechService final : public SpeechService {
public:
    static constexpr double max_audio_seconds = 300.0;

    static constexpr const char* engine = "classical";
    using LogSink = std::function<void(const std::string&)>;

    // Without a recogniser (its model did not load) transcription is reported unavailable. The base
    // voices are analysed in the background from the start, so that no request waits for it.
    explicit ClassicalSpeechService(std::unique_ptr<Recognizer> recognizer,
                                    ReferenceCache::Limits cached_references = ReferenceCache::Limits{});
    // The recogniser is loaded from `recognition` in start(); a failure is logged, and transcription
    // reported unavailable with its reason.
    ClassicalSpeechService(RecognizerOptions recognition, LogSink log);
    ~ClassicalSpeechService() override;

    void start() override;
    ServiceHealth health() const override;
    bool transcription_available() const override { return m_recognizer != nullptr; }
    SpeechResult<Transcript> transcribe(std::span<const std::uint8_t> audio_file) override;
    SpeechResult<SynthesizedSpeech> synthesise(const SpeechRequest& request) override;

    // References decoded and analysed so far; a repeated reference is served from the cache instead.
    std::size_t references_analysed() const { return m_synthesizer.references_analysed(); }

private:
    SpeechResult<ReferenceVoice> voice_for(std::span<const std::uint8_t> reference, const ReferenceCache::Analysis& analysis);

    std::optional<RecognizerOptions> m_recognition; // what start() loads
    LogSink m_log;
    EngineHealth m_recognition_health;
    std::unique_ptr<Recognizer> m_recognizer;
    Synthesizer m_synthesizer;
    ReferenceCache m_voices;
    std::future<void> m_prepared;
};

} // namespace corvina::speech
