#pragma once
// The numbers that tune how a voice is matched to a reference, in one place. Durations are in seconds.
#include <cstddef>

namespace corvina::speech::tuning {

// --- Conversion sound by sound (spectral_conversion.cpp) ---
// Speech frames are those within this many dB of the loud end of a recording; pauses and breaths below.
inline constexpr float speech_range_db = 35.0f;
// Recordings of the same words stay within this fraction of the longer one from the diagonal.
inline constexpr float alignment_band = 0.3f;
// Paired moments are kept where, over this long either side, neither recording moves on more than twice
// as fast as the other.
inline constexpr double steadiness_seconds = 0.03;
inline constexpr float largest_alignment_slope = 2.0f;
// Less paired speech than this learns no classes: the global envelope holds.
inline constexpr double fewest_aligned_seconds = 1.0;
// Words fit the sound when their alignment costs at most this share of an unrelated reading's.
inline constexpr float largest_fit = 0.92f;
// A moment of new speech takes the shifts of this many paired moments nearest in sound, and the overall
// shift with the weight of this many more. On the tuning people, 8 neighbours placed the true speaker
// higher than 4, 24 or eight classes of sound did.
inline constexpr std::size_t exemplar_neighbours = 8;
inline constexpr float overall_shift_weight = 4.0f;
// The shifts are averaged over this span, so that the filter glides from sound to sound.
inline constexpr double shift_smoothing_seconds = 0.05;
// How far the conversion may lift or cut any band.
inline constexpr float largest_conversion_gain_db = 12.0f;

} // namespace corvina::speech::tuning
