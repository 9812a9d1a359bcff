/*
 * Joins two speech services into one, choosing between them anew on every request, so traffic
 * moves to the preferred one as soon as it reports itself ready.
 */
#include "engines/fallback_speech_service.hpp"

namespace corvina::speech {
namespace {

void append(CapabilityHealth& to, const CapabilityHealth& from) {
    to.engines.insert(to.engines.end(), from.engines.begin(), from.engines.end());
}

} // namespace

void FallbackSpeechService::start() {
    m_fallback->start();
    m_preferred->start();
}

ServiceHealth FallbackSpeechService::health() const {
    ServiceHealth health = m_preferred->health();
    const ServiceHealth fallback = m_fallback->health();
    append(health.transcription, fallback.transcription);
    append(health.synthesis, fallback.synthesis);
    return health;
}

bool FallbackSpeechService::transcription_available() const {
    return m_preferred->transcription_available() || m_fallback->transcription_available();
}

// The choice rests on availability alone: an error from the preferred service goes back to the
// caller and is not tried again on the fallback.
SpeechResult<Transcript> FallbackSpeechService::transcribe(std::span<const std::uint8_t> audio_file) {
    if (m_preferred->transcription_available()) return m_preferred->transcribe(audio_file);
    return m_fallback->transcribe(audio_file);
}

SpeechResult<SynthesizedSpeech> FallbackSpeechService::synthesise(const SpeechRequest& request) {
    // Synthesis is judged by the health report, so a preferred service that can only transcribe
    // leaves it to the fallback.
    if (m_preferred->health().synthesis.serving()) return m_preferred->synthesise(request);
    return m_fallback->synthesise(request);
}

} // namespace corvina::speech
