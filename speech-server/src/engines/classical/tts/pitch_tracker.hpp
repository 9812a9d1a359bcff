#pragma once
// Fundamental frequency of speech: every dip of YIN's difference function (de Cheveigné and Kawahara,
// 2002) is a candidate, and the cheapest path through the frames' candidates picks one, or none, per frame.
#include <optional>
#include <span>
#include <vector>

namespace corvina::speech {

struct PitchRange {
    float lowest_hz = 60.0f;
    float highest_hz = 500.0f;
};

// One estimate per frame of the analysis framing: the frequency in Hz, or 0 where the frame is unvoiced or too quiet.
std::vector<float> track_pitch(std::span<const float> samples, int sample_rate, PitchRange range = {});

// The median of a pitch track's voiced frames; nothing when fewer than a few frames are voiced.
std::optional<float> median_of_voiced(std::span<const float> pitch_track);

// How much the pitch moves: the standard deviation of the natural logarithm of the voiced frames'
// frequencies (0.1 is about 1.7 semitones), estimated from their median absolute deviation so that a
// few octave errors or noise frames do not inflate it. Nothing when fewer than a few frames are voiced.
std::optional<float> spread_of_voiced(std::span<const float> pitch_track);

inline std::optional<float> median_pitch(std::span<const float> samples, int sample_rate, PitchRange range = {}) {
    return median_of_voiced(track_pitch(samples, sample_rate, range));
}

} // namespace corvina::speech
