#pragma once
// How fast someone speaks, as syllables per second of speaking time (pauses left out), so that the rate
// of a reference and of a synthetic voice can be compared whatever each of them says.
#include <optional>
#include <span>

namespace corvina::speech {

// `samples` at `sample_rate`; `pitch_track` is the 10 ms track of the same audio (track_pitch): syllable
// nuclei are counted only where the speech is voiced. Nothing when too few syllables are heard.
std::optional<float> syllable_rate(std::span<const float> samples, int sample_rate, std::span<const float> pitch_track);

// The time spent speaking, in seconds: the loud frames and the gaps of up to 100 ms between them (a stop's
// closure, not a pause). With the syllables of a known text (count_syllables) it gives a rate far truer
// than the loudness peaks, which run together in fast speech and split apart in slow.
double speaking_seconds(std::span<const float> samples, int sample_rate);

} // namespace corvina::speech
