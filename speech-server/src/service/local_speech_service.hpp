#pragma once
// The speech engines of this machine behind the HTTP interface: FFmpeg intake, pocketsphinx
// recognition, matched flite/espeak-ng synthesis, WAV output.
#include <future>
#include <memory>
#include <string>

#include "asr/recognizer.hpp"
#include "service/speech_service.hpp"
#include "tts/reference_cache.hpp"
#include "tts/synthesizer.hpp"

namespace corvina::speech {

class LocalSpeechService final : public SpeechService {
public:
    static constexpr double max_audio_seconds = 300.0;

    // Without a recogniser (its model did not load) transcription is reported unavailable. The base
    // voices are analysed in the background from the start, so that no request waits for it.
    explicit LocalSpeechService(std::unique_ptr<Recognizer> recognizer,
                                ReferenceCache::Limits cached_references = ReferenceCache::Limits{});
    ~LocalSpeechService() override;

    // Only before the service is used from other threads.
    void use_recognizer(std::unique_ptr<Recognizer> recognizer) { m_recognizer = std::move(recognizer); }

    bool transcription_available() const override { return m_recognizer != nullptr; }
    SpeechResult<Transcript> transcribe(std::span<const std::uint8_t> audio_file) override;
    SpeechResult<SynthesizedSpeech> synthesise(const SpeechRequest& request) override;

    // References decoded and analysed so far; a repeated reference is served from the cache instead.
    std::size_t references_analysed() const { return m_synthesizer.references_analysed(); }

private:
    SpeechResult<ReferenceVoice> voice_for(std::span<const std::uint8_t> reference, const ReferenceCache::Analysis& analysis);

    std::unique_ptr<Recognizer> m_recognizer;
    Synthesizer m_synthesizer;
    ReferenceCache m_voices;
    std::future<void> m_prepared;
};

} // namespace corvina::speech
