/*
 * Turns audio samples into text with a pool of loaded Whisper recognisers. load() checks the model
 * files and builds the first recogniser; transcribe() then borrows one, runs each piece of the
 * audio through a stream of its own, joins the texts and puts the recogniser back. The idle list
 * and the count of recognisers made are shared by the calling threads under m_mutex, while a
 * borrowed recogniser is in neither the list nor another thread's hands.
 */
#include "engines/neural/whisper_recognizer.hpp"

#include <memory>

#include <sherpa-onnx/c-api/c-api.h>

#include "engines/neural/audio_pieces.hpp"

namespace corvina::speech {
namespace {

// sherpa's C objects must be freed by their own destroy functions; the deleters let unique_ptr do
// so on each way out of the loop in transcribe().
struct StreamDeleter {
    void operator()(const SherpaOnnxOfflineStream* stream) const { SherpaOnnxDestroyOfflineStream(stream); }
};
struct ResultDeleter {
    void operator()(const SherpaOnnxOfflineRecognizerResult* result) const { SherpaOnnxDestroyOfflineRecognizerResult(result); }
};

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

} // namespace

std::string whisper_language_code(std::string_view tag) {
    if (tag.starts_with("<|")) tag.remove_prefix(2);
    if (tag.ends_with("|>")) tag.remove_suffix(2);
    return std::string(tag);
}

// The paths are kept as strings in members because create() hands out their c_str() pointers, and
// it may run again long after loading.
WhisperRecognizer::WhisperRecognizer(WhisperOptions options)
    : m_options(std::move(options)), m_encoder((m_options.model_dir / "encoder.int8.onnx").string()),
      m_decoder((m_options.model_dir / "decoder.int8.onnx").string()), m_tokens((m_options.model_dir / "tokens.txt").string()) {}

Result<std::unique_ptr<WhisperRecognizer>> WhisperRecognizer::load(const WhisperOptions& options) {
    std::unique_ptr<WhisperRecognizer> recognizer(new WhisperRecognizer(options));
    // Checked before sherpa sees the paths, so that the error can name the first file that is
    // missing.
    for (const std::string* file : {&recognizer->m_encoder, &recognizer->m_decoder, &recognizer->m_tokens}) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(*file, error))
            return Error{"the model folder " + options.model_dir.string() + " has no " +
                         std::filesystem::path(*file).filename().string()};
    }
    const SherpaOnnxOfflineRecognizer* first = recognizer->create();
    if (!first) return Error{"sherpa-onnx could not load the Whisper model in " + options.model_dir.string()};
    recognizer->m_idle.push_back(first);
    // The first recogniser counts towards max_recognizers: with a limit of 3, acquire() can make
    // two more.
    recognizer->m_created = 1;
    return recognizer;
}

// Frees only idle recognisers, so no transcribe() may be running; the service's callers hold a
// shared pointer for the length of their call.
WhisperRecognizer::~WhisperRecognizer() {
    for (const SherpaOnnxOfflineRecognizer* recognizer : m_idle) SherpaOnnxDestroyOfflineRecognizer(recognizer);
}

const SherpaOnnxOfflineRecognizer* WhisperRecognizer::create() const {
    SherpaOnnxOfflineRecognizerConfig config{};
    config.feat_config.sample_rate = sample_rate;
    config.feat_config.feature_dim = 80;
    config.model_config.whisper.encoder = m_encoder.c_str();
    config.model_config.whisper.decoder = m_decoder.c_str();
    config.model_config.whisper.language = ""; // detected
    config.model_config.whisper.task = "transcribe";
    config.model_config.tokens = m_tokens.c_str();
    config.model_config.num_threads = m_options.threads;
    config.model_config.provider = "cpu";
    config.decoding_method = "greedy_search";
    return SherpaOnnxCreateOfflineRecognizer(&config);
}

const SherpaOnnxOfflineRecognizer* WhisperRecognizer::acquire() {
    std::unique_lock lock(m_mutex);
    // The idle list is looked at again after each wake, since another thread may have taken the
    // returned recogniser first or the wake may be spurious.
    for (;;) {
        if (!m_idle.empty()) {
            const SherpaOnnxOfflineRecognizer* recognizer = m_idle.back();
            m_idle.pop_back();
            return recognizer;
        }
        if (m_created < m_options.max_recognizers) {
            // The place is counted before the lock is let go, so that threads creating at the same
            // time cannot pass the limit together. Creation loads a model, so it runs unlocked and
            // others can still take and return recognisers.
            ++m_created;
            lock.unlock();
            if (const SherpaOnnxOfflineRecognizer* made = create()) return made;
            lock.lock();
            --m_created;
            if (m_created == 0) return nullptr;
        }
        m_returned.wait(lock);
    }
}

void WhisperRecognizer::release(const SherpaOnnxOfflineRecognizer* recognizer) {
    {
        std::lock_guard lock(m_mutex);
        m_idle.push_back(recognizer);
    }
    m_returned.notify_one();
}

// sherpa stops decoding at 6 tokens a second of audio, which cut off fast speech (an Italian prompt of 3 s
// needs 17); Whisper's own limit of 224 tokens a piece still holds.
constexpr const char* max_tokens_per_second = "15";

SpeechResult<Heard> WhisperRecognizer::transcribe(std::span<const float> samples) {
    const SherpaOnnxOfflineRecognizer* recognizer = acquire();
    if (!recognizer) return Error{ErrorKind::Internal, "The Whisper recogniser could not be made"};
    Heard heard;
    for (const std::span<const float> piece : cut_into_pieces(samples, whisper_piece_limits(sample_rate))) {
        // Declared before the result, so the result is destroyed first, then the stream, both
        // before the recogniser goes back to the pool.
        const std::unique_ptr<const SherpaOnnxOfflineStream, StreamDeleter> stream(SherpaOnnxCreateOfflineStream(recognizer));
        if (!stream) continue;
        // At 15 tokens a second, a piece of 3 s may take 45 tokens; from about 15 s on, 224 is the
        // lower limit.
        SherpaOnnxOfflineStreamSetOption(stream.get(), "max_tokens_per_second", max_tokens_per_second);
        SherpaOnnxAcceptWaveformOffline(stream.get(), sample_rate, piece.data(), int32_t(piece.size()));
        SherpaOnnxDecodeOfflineStream(recognizer, stream.get());
        const std::unique_ptr<const SherpaOnnxOfflineRecognizerResult, ResultDeleter> result(
            SherpaOnnxGetOfflineStreamResult(stream.get()));
        if (!result) continue;
        // Copied into a string of its own, as the result and its text are freed at the end of this
        // round.
        const std::string text = trimmed(result->text ? result->text : "");
        // Pieces are joined by one space and silent ones add none: " Hello", "" and "world " give
        // "Hello world".
        if (!text.empty()) heard.text += (heard.text.empty() ? "" : " ") + text;
        // The first piece with a language that is not empty decides for the whole audio, even if
        // later pieces differ.
        if (heard.language.empty() && result->lang) heard.language = whisper_language_code(result->lang);
    }
    release(recognizer);
    return heard;
}

} // namespace corvina::speech
