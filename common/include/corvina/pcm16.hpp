#pragma once
// Float samples (full scale ±1.0) to and from signed 16-bit PCM. Both directions scale by 32767, so that a
// sample that goes to 16 bits and back keeps its level: ±1.0 are ±32767, and -32768 reads as just below -1.0.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace corvina {

inline constexpr float pcm16_full_scale = 32767.0f;

// Clipped to ±1.0 and rounded to the nearest step.
inline std::int16_t pcm16_from_float(float sample) {
    return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * pcm16_full_scale));
}

inline float float_from_pcm16(std::int16_t sample) { return static_cast<float>(sample) / pcm16_full_scale; }

} // namespace corvina
