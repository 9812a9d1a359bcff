#pragma once
// A pure tone: the simplest audio whose pitch and level a test knows exactly.
#include <cmath>
#include <numbers>

#include "audio/mono_audio.hpp"

namespace corvina::speech::testing {

inline MonoAudio sine_tone(float hz, int rate, float seconds, float amplitude) {
    MonoAudio audio{.samples = std::vector<float>(std::size_t(float(rate) * seconds)), .sample_rate = rate};
    for (std::size_t i = 0; i < audio.samples.size(); ++i)
        audio.samples[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * hz * double(i) / rate));
    return audio;
}

} // namespace corvina::speech::testing
