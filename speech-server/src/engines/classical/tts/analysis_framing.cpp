/*
 * Measures loudness frame by frame, turning each frame's mean square into decibels above a fixed
 * floor.
 */
#include "engines/classical/tts/analysis_framing.hpp"

#include <algorithm>
#include <cmath>

namespace corvina::speech::framing {

double level_db(double mean_square) { return 10.0 * std::log10(std::max(mean_square, 0.0) + energy_floor); }

std::vector<float> frame_levels_db(std::span<const float> samples, int sample_rate) {
    const std::size_t hop = hop_samples(sample_rate), length = frame_samples(sample_rate);
    std::vector<float> levels;
    // At 16 kHz, 1000 samples give four frames of 400, starting at 0, 160, 320 and 480; the
    // incomplete rest is dropped. A zero hop would never advance, hence the check.
    for (std::size_t start = 0; hop > 0 && start + length <= samples.size(); start += hop) {
        double sum = 0.0;
        for (float sample : samples.subspan(start, length)) sum += double(sample) * sample;
        levels.push_back(float(level_db(sum / double(length))));
    }
    return levels;
}

} // namespace corvina::speech::framing
