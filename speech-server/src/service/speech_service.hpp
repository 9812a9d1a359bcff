#pragma once
// What the HTTP interface needs from the speech engines; the server binds it to the engines chosen on its
// command line, tests may bind it to anything.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/speech_error.hpp"
#include "service/service_health.hpp"

namespace corvina::speech {

inline constexpr const char* transcription_unavailable =
    "Transcription is unavailable: the speech recognition model is not loaded";

struct Transcript {
    std::string text;
    std::string language;
    std::string engine; // which engine heard it, for the answer's tags
};

struct SpeechRequest {
    std::string text;                                   // trimmed, not empty
    std::optional<std::vector<std::uint8_t>> reference; // an audio file in any accepted format
    std::string reference_text;                         // what the reference says, when known
    bool normalize_text = true;
    bool denoise_reference = false;
};

struct SynthesizedSpeech {
    std::vector<std::uint8_t> wav; // a complete WAV file
    std::string backend;
    std::string device;
    int sample_rate = 0;
};

class SpeechService {
public:
    virtual ~SpeechService() = default;

    // Loads the engines' models, once the port is bound; what takes long goes on in the background, so
    // that health() answers at once.
    virtual void start() {}
    virtual ServiceHealth health() const = 0;

    virtual bool transcription_available() const = 0;
    virtual SpeechResult<Transcript> transcribe(std::span<const std::uint8_t> audio_file) = 0;
    virtual SpeechResult<SynthesizedSpeech> synthesise(const SpeechRequest& request) = 0;
};

} // namespace corvina::speech
