#include "service/local_speech_service.hpp"

#include "audio/audio_decoder.hpp"
#include "wav/wav_writer.hpp"

namespace corvina::speech {
namespace {

constexpr const char* device = "cpu";

// Runs of white space become one space, so that line breaks in pasted text read as plain pauses.
std::string collapse_white_space(const std::string& text) {
    // Leading and trailing runs shrink to one space as well, they are not removed: "a \r\n b"
    // becomes "a b".
    std::string collapsed;
    collapsed.reserve(text.size());
    bool in_space = false;
    for (char c : text) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
        if (space && !in_space) collapsed += ' ';
        if (!space) collapsed += c;
        in_space = space;
    }
    return collapsed;
}

} // namespace

// m_prepared is declared last, so the synthesizer is fully built before the background thread uses
// it.
LocalSpeechService::LocalSpeechService(std::unique_ptr<Recognizer> recognizer, ReferenceCache::Limits cached_references)
    : m_recognizer(std::move(recognizer)), m_voices(cached_references),
      m_prepared(std::async(std::launch::async, [this] { m_synthesizer.prepare(); })) {}

// A preparation that failed (an engine that cannot start) is not an error here: every synthesis that
// needs the base voices reports it.
LocalSpeechService::~LocalSpeechService() { m_prepared.wait(); }

SpeechResult<Transcript> LocalSpeechService::transcribe(std::span<const std::uint8_t> audio_file) {
    if (!m_recognizer) return Error{ErrorKind::Unavailable, transcription_unavailable};
    auto audio = TRY(decode_audio(audio_file, {.sample_rate = Recognizer::sample_rate, .max_seconds = max_audio_seconds}));
    auto text = TRY(m_recognizer->transcribe(audio.samples));
    return Transcript{std::move(text), Recognizer::language};
}

SpeechResult<ReferenceVoice> LocalSpeechService::voice_for(std::span<const std::uint8_t> reference,
                                                           const ReferenceCache::Analysis& analysis) {
    if (auto known = m_voices.find(reference, analysis)) return std::move(*known);
    auto audio = TRY(decode_audio(reference, {.sample_rate = SpectralFrames::sample_rate, .max_seconds = max_audio_seconds}));
    // Without the words the user saw, the recogniser's own: the voice learns its sounds from them, and the
    // alignment tells when they do not fit.
    std::string words = analysis.words;
    if (words.empty() && m_recognizer) {
        static_assert(SpectralFrames::sample_rate == Recognizer::sample_rate);
        if (auto heard = m_recognizer->transcribe(audio.samples)) words = std::move(*heard);
    }
    auto voice = m_synthesizer.match(std::move(audio), analysis.denoised, words);
    if (voice) m_voices.store(reference, analysis, *voice);
    return voice;
}

SpeechResult<SynthesizedSpeech> LocalSpeechService::synthesise(const SpeechRequest& request) {
    const std::string text = request.normalize_text ? collapse_white_space(request.text) : request.text;
    std::optional<ReferenceVoice> voice;
    if (request.reference) {
        voice = TRY(voice_for(*request.reference, {.denoised = request.denoise_reference, .words = request.reference_text}));
    }
    auto speech = TRY(m_synthesizer.speak_as(text, voice ? &*voice : nullptr));
    auto wav = TRY(encode_wav_pcm16(speech.audio.samples, speech.audio.sample_rate));
    return SynthesizedSpeech{.wav = std::move(wav),
                             .backend = std::move(speech.backend),
                             .device = device,
                             .sample_rate = speech.audio.sample_rate};
}

} // namespace corvina::speech
