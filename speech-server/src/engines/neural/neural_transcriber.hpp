#pragma once
// What the neural engine needs of a recogniser: words and language from 16 kHz mono audio. Whisper through
// sherpa-onnx is the real one; tests load a stand-in.
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "common/speech_error.hpp"

namespace corvina::speech {

struct Heard {
    std::string text;
    std::string language; // an ISO 639-1 code such as "en"; empty when not told
};

class NeuralTranscriber {
public:
    static constexpr int sample_rate = 16000;

    virtual ~NeuralTranscriber() = default;
    // Safe to call from several job threads at once.
    virtual SpeechResult<Heard> transcribe(std::span<const float> samples) = 0;
};

// Loads a recogniser from a prepared model folder; the error is one line for a person.
using TranscriberLoader = std::function<Result<std::unique_ptr<NeuralTranscriber>>(const std::filesystem::path& dir)>;

} // namespace corvina::speech
