#pragma once
// Decodes an audio file held in memory (WAV, FLAC, MP3, Ogg Vorbis/Opus, M4A/AAC, WebM and a few more)
// into mono float samples at a chosen rate, with FFmpeg reading from the memory only.
#include <cstdint>
#include <span>

#include "audio/mono_audio.hpp"
#include "common/speech_error.hpp"

namespace corvina::speech {

struct DecodeOptions {
    int sample_rate = 16000;
    double max_seconds = 300.0;
};

// Errors: UndecodableAudio when the bytes are not audio in an accepted container or hold no samples,
// TooLarge when the audio lasts longer than `max_seconds`.
SpeechResult<MonoAudio> decode_audio(std::span<const std::uint8_t> file, const DecodeOptions& options);

} // namespace corvina::speech
