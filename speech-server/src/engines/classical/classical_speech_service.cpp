/*
 * Turns uploaded audio into text and text into WAV speech by chaining the decoder, the recogniser,
 * the synthesizer and the WAV writer. Each step hands on its result or ends the request with its
 * error. A request with a reference recording first obtains a matched voice, from the cache when
 * the same recording and settings came before. The synthesizer is prepared on a background task
 * from construction, while the recogniser is either handed in or loaded by start(), which has to
 * finish before requests arrive.
 */
#include "engines/classical/classical_speech_service.hpp"

#include "audio/audio_decoder.hpp"
#include "wav/wav_writer.hpp"

namespace corvina::speech {
namespace {

constexpr const char* device = "cpu";
constexpr const char* synthesis_model = "flite and espeak-ng voices";

// Only the last path component is shown, so the default directory gives "pocketsphinx en-us".
std::string recognition_model(const std::filesystem::path& model_dir) { return "pocketsphinx " + model_dir.filename().string(); }

// Runs of white space become one space, so that line breaks in pasted text read as plain pauses.
std::string collapse_white_space(const std::string& text) {
    std::string collapsed;
    collapsed.reserve(text.size());
    // Remembers whether the previous character was white space, so only the first of a run writes
    // a space: "a \n\tb" becomes "a b". Runs at either end shrink to one space too and are not
    // trimmed away.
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

// Members are initialised in the order the class declares them: the health state tests
// `recognizer` before it is moved from, and m_prepared comes last, so m_synthesizer exists when
// the task starts using it. Keep that order when adding members. The task captures `this`, so the
// destructor waits for it; wait(), unlike get(), does not rethrow what the task threw.
ClassicalSpeechService::ClassicalSpeechService(std::unique_ptr<Recognizer> recognizer, ReferenceCache::Limits cached_references)
    : m_recognition_health(recognizer ? EngineHealth::ready(engine, recognition_model(RecognizerOptions{}.model_dir))
                                      : EngineHealth::unavailable(engine, recognition_model(RecognizerOptions{}.model_dir),
                                                                  "no recognition model was given")),
      m_recognizer(std::move(recognizer)), m_voices(cached_references),
      m_prepared(std::async(std::launch::async, [this] { m_synthesizer.prepare(); })) {}

// Delegates with no recogniser, so the background preparation is already running when this body
// executes. That task touches only m_synthesizer, which leaves the fields set here free to change.
// The "unavailable" health from the other constructor is replaced by "loading" until start()
// settles it.
ClassicalSpeechService::ClassicalSpeechService(RecognizerOptions recognition, LogSink log)
    : ClassicalSpeechService(nullptr) {
    m_recognition_health = EngineHealth::loading(engine, recognition_model(recognition.model_dir), "load");
    m_recognition = std::move(recognition);
    m_log = std::move(log);
}

// Before the server serves: nothing reads the recogniser meanwhile.
void ClassicalSpeechService::start() {
    // Does nothing when a recogniser was handed to the constructor or one is already loaded. After
    // a failed load m_recognizer stays null, so another call would try again.
    if (!m_recognition || m_recognizer) return;
    auto recognizer = Recognizer::load(*m_recognition);
    if (recognizer) {
        m_recognizer = std::move(recognizer).value();
        m_recognition_health.state = ModelState::Ready;
    } else {
        m_recognition_health.state = ModelState::Unavailable;
        m_recognition_health.why = recognizer.error();
        if (m_log) m_log("transcription unavailable: " + recognizer.error());
    }
}

ServiceHealth ClassicalSpeechService::health() const {
    return {.transcription = {.engines = {m_recognition_health}},
            .synthesis = {.engines = {EngineHealth::ready(engine, synthesis_model)}}};
}

// A preparation that failed (an engine that cannot start) is not an error here: every synthesis that
// needs the base voices reports it.
ClassicalSpeechService::~ClassicalSpeechService() { m_prepared.wait(); }

SpeechResult<Transcript> ClassicalSpeechService::transcribe(std::span<const std::uint8_t> audio_file) {
    if (!m_recognizer) return Error{ErrorKind::Unavailable, transcription_unavailable};
    // Decoding already yields the rate the recogniser expects, so the samples go to it without
    // another conversion.
    auto audio = TRY(decode_audio(audio_file, {.sample_rate = Recognizer::sample_rate, .max_seconds = max_audio_seconds}));
    auto text = TRY(m_recognizer->transcribe(audio.samples));
    return Transcript{.text = std::move(text), .language = Recognizer::language, .engine = engine};
}

SpeechResult<ReferenceVoice> ClassicalSpeechService::voice_for(std::span<const std::uint8_t> reference,
                                                           const ReferenceCache::Analysis& analysis) {
    // The key is the recording's bytes together with the analysis settings, so the same recording
    // with other words or another denoising choice is analysed anew.
    if (auto known = m_voices.find(reference, analysis)) return std::move(*known);
    auto audio = TRY(decode_audio(reference, {.sample_rate = SpectralFrames::sample_rate, .max_seconds = max_audio_seconds}));
    // Without the words the user saw, the recogniser's own: the voice learns its sounds from them, and the
    // alignment tells when they do not fit.
    std::string words = analysis.words;
    if (words.empty() && m_recognizer) {
        // The audio was decoded at the rate of the spectral analysis and is passed to the
        // recogniser unchanged; should the two rates ever differ, this stops the build instead of
        // letting the recogniser hear speech at the wrong speed.
        static_assert(SpectralFrames::sample_rate == Recognizer::sample_rate);
        // A failed recognition is not fatal: the words stay empty and matching goes on without
        // them. This has to run before match(), which takes the audio over.
        if (auto heard = m_recognizer->transcribe(audio.samples)) words = std::move(*heard);
    }
    auto voice = m_synthesizer.match(std::move(audio), analysis.denoised, words);
    // Only successes are stored, so a failed match is tried again next time. The entry is filed
    // under the words the request gave, not those heard, so a repeat without words finds it and
    // skips recognition as well.
    if (voice) m_voices.store(reference, analysis, *voice);
    return voice;
}

SpeechResult<SynthesizedSpeech> ClassicalSpeechService::synthesise(const SpeechRequest& request) {
    const std::string text = request.normalize_text ? collapse_white_space(request.text) : request.text;
    std::optional<ReferenceVoice> voice;
    if (request.reference) {
        // A reference that cannot be decoded or matched ends the request with its error; there is
        // no silent fallback to the default voice.
        voice = TRY(voice_for(*request.reference, {.denoised = request.denoise_reference, .words = request.reference_text}));
    }
    // A null pointer tells the synthesizer that there is no voice to match; otherwise it points to
    // the local `voice`, which outlives the call.
    auto speech = TRY(m_synthesizer.speak_as(text, voice ? &*voice : nullptr));
    auto wav = TRY(encode_wav_pcm16(speech.audio.samples, speech.audio.sample_rate));
    return SynthesizedSpeech{.wav = std::move(wav),
                             .backend = std::move(speech.backend),
                             .device = device,
                             .sample_rate = speech.audio.sample_rate};
}

} // namespace corvina::speech
