#pragma once
// The numbers that tune how a voice is matched to a reference, in one place. Durations are in seconds.
namespace corvina::speech::tuning {

// --- Conversion sound by sound (spectral_conversion.cpp) ---
// Speech frames are those within this many dB of the loud end of a recording; pauses and breaths below.
inline constexpr float speech_range_db = 35.0f;
// Recordings of the same words stay within this fraction of the longer one from the diagonal.
inline constexpr float alignment_band = 0.3f;
// The paired moments whose distance lies within this quantile of the path's are kept.
inline constexpr float confident_quantile = 0.7f;
// Less paired speech than this learns no classes: the global envelope holds.
inline constexpr double fewest_aligned_seconds = 1.0;
// Words fit the sound when their alignment costs at most this share of an unrelated reading's.
inline constexpr float largest_fit = 0.92f;
// One class of sound for every this much paired speech, up to most_sound_classes.
inline constexpr double seconds_per_class = 0.5;
inline constexpr int most_sound_classes = 8;
// A class's shift leans on the overall shift as if it had this much more speech of its own.
inline constexpr double class_prior_seconds = 0.2;
// The shifts are averaged over this span, so that the filter glides from sound to sound.
inline constexpr double shift_smoothing_seconds = 0.05;
// How far the conversion may lift or cut any band.
inline constexpr float largest_conversion_gain_db = 12.0f;

} // namespace corvina::speech::tuning
