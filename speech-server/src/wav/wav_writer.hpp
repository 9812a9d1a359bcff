#pragma once
// Writes mono audio as a complete RIFF/WAVE file with 16-bit PCM samples.
#include <cstdint>
#include <span>
#include <vector>

namespace corvina::speech {

// Samples are floats in [-1, 1]; values outside are clipped.
std::vector<std::uint8_t> encode_wav_pcm16(std::span<const float> samples, int sample_rate);

} // namespace corvina::speech
