#pragma once
// Whisper through sherpa-onnx's offline recogniser: the language is detected, audio longer than Whisper's
// 30 s window is heard piece by piece.
//
// One sherpa recogniser decodes one stream at a time (its decoding step rewrites the recogniser's shared
// decoder settings), so each job thread takes a recogniser of its own from a pool that grows to at most
// `max_recognizers`, each holding its own copy of the model: memory stays within that many models.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engines/neural/neural_transcriber.hpp"

struct SherpaOnnxOfflineRecognizer;

namespace corvina::speech {

struct WhisperOptions {
    std::filesystem::path model_dir; // encoder.int8.onnx, decoder.int8.onnx, tokens.txt
    int threads = 2;                 // runtime threads of one decoding
    int max_recognizers = 1;         // job threads that may decode at once
};

class WhisperRecognizer final : public NeuralTranscriber {
public:
    // Makes the first recogniser at once, so that a broken model is known before any request.
    static Result<std::unique_ptr<WhisperRecognizer>> load(const WhisperOptions& options);
    ~WhisperRecognizer() override;

    SpeechResult<Heard> transcribe(std::span<const float> samples) override;

private:
    explicit WhisperRecognizer(WhisperOptions options);
    const SherpaOnnxOfflineRecognizer* create() const;
    const SherpaOnnxOfflineRecognizer* acquire();
    void release(const SherpaOnnxOfflineRecognizer* recognizer);

    WhisperOptions m_options;
    std::string m_encoder, m_decoder, m_tokens;
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<const SherpaOnnxOfflineRecognizer*> m_idle;
    int m_created = 0;
};

// "<|en|>" (sherpa's form) becomes "en"; a plain code stays as it is.
std::string whisper_language_code(std::string_view tag);

} // namespace corvina::speech
