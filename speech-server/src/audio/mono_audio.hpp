#pragma once
// Mono audio as float samples in [-1, 1] at a given rate: what the decoder produces and every analysis and
// synthesis step passes on.
#include <vector>

namespace corvina::speech {

struct MonoAudio {
    std::vector<float> samples;
    int sample_rate = 0;

    double seconds() const { return sample_rate > 0 ? double(samples.size()) / sample_rate : 0.0; }
};

} // namespace corvina::speech
