#pragma once
// English speech recognition with pocketsphinx: a small pool of decoders sharing one model, since a
// decoder serves one utterance at a time.
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "common/speech_error.hpp"

namespace corvina::speech {

struct RecognizerOptions {
    // Holds the acoustic model "en-us", the language model "en-us.lm.bin" and "cmudict-en-us.dict".
    std::filesystem::path model_dir = "/usr/share/pocketsphinx/model/en-us";
    int max_decoders = 2;
};

class Recognizer {
public:
    static constexpr int sample_rate = 16000;
    static constexpr const char* language = "en";

    // Loads the first decoder at once, so that a missing or broken model is known before any request.
    static Result<std::unique_ptr<Recognizer>> load(const RecognizerOptions& options);
    ~Recognizer();

    // The words heard in 16 kHz mono audio, lower case, separated by single spaces; empty for silence.
    SpeechResult<std::string> transcribe(std::span<const float> samples);

private:
    struct Decoder;

    explicit Recognizer(RecognizerOptions options);
    static Result<std::unique_ptr<Decoder>> make_decoder(const RecognizerOptions& options);
    Result<std::unique_ptr<Decoder>> acquire();
    void release(std::unique_ptr<Decoder> decoder);

    RecognizerOptions m_options;
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<std::unique_ptr<Decoder>> m_idle;
    int m_created = 0;
};

} // namespace corvina::speech
