#pragma once
// Writes mono audio as a complete RIFF/WAVE file with 16-bit PCM samples.
#include <cstdint>
#include <span>
#include <vector>

#include "common/speech_error.hpp"

namespace corvina::speech {

// Samples are floats in [-1, 1]; values outside are clipped. Fails with ErrorKind::TooLarge when the audio
// does not fit the 4 GiB of a WAV file, and with ErrorKind::Internal for a rate that is not positive.
SpeechResult<std::vector<std::uint8_t>> encode_wav_pcm16(std::span<const float> samples, int sample_rate);

} // namespace corvina::speech
