#pragma once
// The numbers that tune how a voice is matched to a reference and spoken, in one place, so that one
// engineer can read all of them; durations are in seconds. The limits that keep speech clear whatever the
// reference (pitch, formants, equaliser) are PlanBounds in voice_plan.hpp, and the base voices' paces
// are in base_voices.hpp, beside each voice.
#include <cstddef>

namespace corvina::speech::tuning {

// --- Reading a recording (voice_profile.cpp, mel_cepstrum.cpp, spectral_conversion.cpp) ---
// The loud end and the quiet end of the frames' loudness, as fractions of the sorted frames: robust to
// a few clicks and to a few digital-silence frames.
inline constexpr double loud_quantile = 0.95, quiet_quantile = 0.10;
// A recording's band ends where the level falls this far from one mel band to the next: natural speech
// loses a few dB a band at most, and a line's or a sampler's cut-off tens.
inline constexpr float cut_off_db = 15.0f;
// How far speexdsp's noise suppressor may lower the noise, in dB.
inline constexpr int suppression_db = -25;

// --- Pitch (pitch_tracker.cpp) ---
// Every dip of YIN's normalised difference below this is a candidate period; 0 is a perfect repetition,
// 1 no likeness at all. Real voices are far from perfect: breathy, creaky and band-limited speech dips
// only to 0.3 or 0.5, and counting such frames voiced is what keeps a median true (a woman's creaky
// phrase ends, left out, put her median 12 % above Praat's).
inline constexpr float candidate_ceiling = 0.7f;
inline constexpr std::size_t candidates_per_frame = 4; // the deepest dips
// The path through the frames' candidates that costs least, where a candidate costs its dip, plus a
// little per octave below the highest pitch (of two equal dips the shorter period is the true one: a
// period repeats at its multiples), plus a jump cost per octave between neighbouring voiced frames, so
// that one frame's stray dip an octave off does not win against its neighbours. Calling a frame
// unvoiced costs a fixed amount, and so does starting or ending a voiced stretch.
inline constexpr float cost_per_octave_down = 0.03f;
inline constexpr float jump_cost_per_octave = 1.0f;
inline constexpr float unvoiced_cost = 0.6f;
inline constexpr float voicing_change_cost = 0.2f;
inline constexpr float quiet_below_peak_db = 30.0f; // frames this far under the loudest are not analysed, as in Praat
// A quieter frame is likelier unvoiced, as Praat weighs a frame's intensity against the loudest one's: past
// this level under the loudest frame, calling a frame unvoiced costs this much less per 10 dB. Without it,
// the breath and faint onsets of a short clip add stray low candidates that pull its median down.
inline constexpr float quiet_from_below_peak_db = 20.0f;
inline constexpr float unvoiced_discount_per_10_db = 0.2f;
// Less voiced speech than this has no median pitch.
inline constexpr double fewest_voiced_seconds = 0.05;

// --- Pace (speaking_rate.cpp, synthesizer.cpp) ---
// Syllable nuclei are peaks of the loudness, smoothed over this long so that one vowel is one peak.
inline constexpr double loudness_smoothing_seconds = 0.03;
inline constexpr float active_below_peak_db = 30.0f;
inline constexpr float nucleus_below_peak_db = 30.0f;
inline constexpr float least_dip_db = 1.0f;
// Quieter stretches up to this long count as speaking.
inline constexpr double longest_bridged_pause_seconds = 0.3;
// Speaking time for a rate from known words leaves out every pause longer than a stop's closure: with the
// pauses between sentences and clauses in, one voice's rate moved by a fifth from one text to another.
inline constexpr double longest_articulation_pause_seconds = 0.1;
inline constexpr int fewest_syllables = 3;
inline constexpr int fewest_known_syllables = 3; // fewer known words give no pace worth trusting
// The loudness peaks misjudge a pace by about a fifth at most; words whose pace is further off than this
// from theirs are not what the reference says (a recogniser's bad guess, another language).
inline constexpr float largest_words_to_peaks_ratio = 1.5f;

// --- Choosing the base voice and its formants (voice_plan.cpp, formant_search.cpp) ---
// What a semitone of pitch shift costs in the choice, in units of cepstral distance: large enough that
// the voice nearest in pitch wins unless another one is clearly nearer in timbre.
inline constexpr float distance_per_semitone = 1.0f;
inline constexpr float coarse_step = 0.025f; // of the formant scale, refined between steps
// The average envelope settles long before this much voiced speech; more only costs time.
inline constexpr double formant_search_seconds = 2.0;

// --- Landing every sentence on the plan (synthesizer.cpp) ---
inline constexpr float output_peak = 0.89f; // -1 dBFS
// A sentence whose pitch lands this close to the plan is left as spoken; the engine's own pitch is
// cleaner than any correction. Corrections of a voice that took the target stay small.
inline constexpr float pitch_tolerance = 0.02f;
inline constexpr float largest_correction_semitones = 2.0f;
inline constexpr float formant_tolerance = 0.02f;
inline constexpr float largest_playback_nudge = 0.06f;
inline constexpr float lowest_playback = 0.87f, highest_playback = 1.15f; // the formants stay within about 15 %
inline constexpr int most_landing_nudges = 3;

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
// mapping's shift with the weight of this many more. On the tuning people, 8 neighbours placed the true
// speaker higher than 4, 24 or eight classes of sound did. With one mean shift in the mapping's place
// (weight 4), 3 of 7 tuning people were identified; the linear mapping at weights 16 and 32 identified
// 5 of 7 at the same WER, at 4 or 8 four, and alone five at a WER a point higher. The neighbours come from
// the moment's own class of sound first (sound_classes.hpp): the same people were identified on every set,
// at a WER 1.0 to 1.4 points lower than by the spectrum alone; flite's single phones did less.
inline constexpr std::size_t exemplar_neighbours = 8;
inline constexpr float overall_mapping_weight = 16.0f;
// The overall mapping's ridge, as a share of the exemplars' mean variance. With the mapping alone, 1
// identified 2 of 7 tuning people, 0.3 four, 0.1 and 0.01 five, 0.01 at a WER 4 points higher.
inline constexpr double mapping_ridge = 0.1;
// The shifts are averaged over this span, so that the filter glides from sound to sound.
inline constexpr double shift_smoothing_seconds = 0.05;

} // namespace corvina::speech::tuning
