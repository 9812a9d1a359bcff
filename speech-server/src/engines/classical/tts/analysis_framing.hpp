#pragma once
// The one framing every analyser of a voice reads: 25 ms frames every 10 ms, so that frame i of the pitch
// track, of the loudness and of the spectrum starts at the same moment whatever the sample rate, and one
// floor under the frames' energy, so that digital silence has a level and no logarithm meets zero.
#include <cstddef>
#include <span>
#include <vector>

namespace corvina::speech::framing {

inline constexpr double hop_seconds = 0.010;
inline constexpr double frame_seconds = 0.025;
inline constexpr double energy_floor = 1e-10; // mean square, -100 dB below full scale

// How many hops a duration spans, to the nearest.
constexpr std::size_t frames_in(double seconds) { return std::size_t(seconds / hop_seconds + 0.5); }
constexpr std::size_t hop_samples(int sample_rate) { return std::size_t(hop_seconds * sample_rate + 0.5); }
constexpr std::size_t frame_samples(int sample_rate) { return std::size_t(frame_seconds * sample_rate + 0.5); }

// Where frame `index` is centred, in seconds from the start.
constexpr double centre_seconds(std::size_t index) { return double(index) * hop_seconds + frame_seconds / 2.0; }

// How many whole frames `sample_count` samples hold.
constexpr std::size_t frame_count(std::size_t sample_count, int sample_rate) {
    const std::size_t length = frame_samples(sample_rate), hop = hop_samples(sample_rate);
    return sample_count < length || hop == 0 ? 0 : (sample_count - length) / hop + 1;
}

// The level in dB of a frame's mean square, floored.
double level_db(double mean_square);

// The level of every frame that fits in `samples`, one per hop.
std::vector<float> frame_levels_db(std::span<const float> samples, int sample_rate);

} // namespace corvina::speech::framing
