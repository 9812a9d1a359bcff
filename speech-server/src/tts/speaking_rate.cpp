#include "tts/speaking_rate.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvina::speech {
namespace {

constexpr double hop_seconds = 0.010;
constexpr double frame_seconds = 0.025;
// Nearly every syllable has a voiced nucleus, and the consonants between nuclei mostly break the
// voicing; so voiced stretches of at least 20 ms stand in for syllables. Merged nuclei make the count
// low by a similar share for every voice, which leaves the ratio of two rates usable.
constexpr std::size_t shortest_nucleus_frames = 2;
constexpr float active_below_peak_db = 35.0f;
constexpr std::size_t longest_bridged_gap = 30; // quieter stretches up to 300 ms count as speaking
constexpr int fewest_syllables = 3;

std::vector<float> loudness_db(std::span<const float> samples, int sample_rate) {
    const auto hop = std::size_t(hop_seconds * sample_rate), length = std::size_t(frame_seconds * sample_rate);
    std::vector<float> frames;
    for (std::size_t start = 0; hop > 0 && start + length <= samples.size(); start += hop) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + length; ++i) sum += double(samples[i]) * samples[i];
        frames.push_back(float(10.0 * std::log10(sum / double(length) + 1e-12)));
    }
    return frames;
}

// Frames that belong to speaking: loud enough, or inside a short pause between loud frames.
std::size_t speaking_frames(const std::vector<float>& loudness, float active_floor) {
    std::size_t count = 0, gap = 0;
    bool started = false;
    for (float db : loudness) {
        if (db < active_floor) {
            ++gap;
            continue;
        }
        if (started && gap <= longest_bridged_gap) count += gap;
        started = true;
        gap = 0;
        ++count;
    }
    return count;
}

} // namespace

std::optional<float> syllable_rate(std::span<const float> samples, int sample_rate, std::span<const float> pitch_track) {
    const std::vector<float> loudness = loudness_db(samples, sample_rate);
    if (loudness.empty()) return std::nullopt;
    const float active_floor = *std::max_element(loudness.begin(), loudness.end()) - active_below_peak_db;

    int syllables = 0;
    std::size_t voiced_run = 0;
    for (std::size_t i = 0; i <= loudness.size(); ++i) {
        const bool voiced = i < loudness.size() && i < pitch_track.size() && pitch_track[i] > 0.0f &&
                            loudness[i] >= active_floor;
        if (voiced) {
            ++voiced_run;
            continue;
        }
        if (voiced_run >= shortest_nucleus_frames) ++syllables;
        voiced_run = 0;
    }
    const std::size_t frames = speaking_frames(loudness, active_floor);
    if (syllables < fewest_syllables || frames == 0) return std::nullopt;
    return float(syllables / (double(frames) * hop_seconds));
}

} // namespace corvina::speech
