#pragma once
// Every decision about the voice that speaks for a reference — base voice, pitch, pitch movement,
// formants, pace — taken from the reference alone, so that all sentences spoken for it sound like one
// person. Clear speech comes before likeness: no voice is bent far from its own pitch or envelope.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engines/classical/tts/base_voices.hpp"
#include "engines/classical/tts/calibration.hpp"
#include "engines/classical/tts/formant_search.hpp"
#include "engines/classical/tts/spectral_conversion.hpp"
#include "engines/classical/tts/voice_profile.hpp"

namespace corvina::speech {

struct VoicePlan {
    BaseVoice voice = default_voice;
    float base_pitch_hz = 0.0f;           // the base voice's own median pitch
    float pitch_hz = 0.0f;                // the median pitch every sentence is brought to
    std::optional<float> pitch_spread;    // the pitch movement to speak with (see spread_of_voiced); none keeps the voice's
    float formant_scale = 1.0f;           // envelope factor applied to the base voice
    float duration_stretch = 1.0f;        // above 1 speaks slower than the base voice
    std::vector<GainPoint> envelope;      // equaliser towards the reference's envelope; empty for none (see envelope_correction)
    std::optional<SpectralConversion> conversion; // envelope sound by sound; replaces the equaliser when there is one
    std::string conversion_fallback;      // why the equaliser holds instead ("the words do not fit the sound", …)
    std::string uncertainty;              // why the estimate is not trusted ("short reference", …); empty when it is
};

// The limits that keep the output clear.
struct PlanBounds {
    float largest_pitch_shift_semitones = 5.0f;
    // Speech is understood best with an envelope near the middle of the adult range: a high base voice
    // may have its formants lowered a little and a low one raised, never the other way.
    float high_voice_from_hz = 150.0f;
    FormantRange high_voice_formants{0.90f, 1.02f};
    FormantRange low_voice_formants{0.98f, 1.12f};
    // Above this synthetic speech grows hard to understand, so higher references are spoken here.
    float highest_pitch_hz = 215.0f;
    float lowest_spread = 0.04f, highest_spread = 0.15f;
    // Evidence below which the estimate counts as uncertain and only the pitch is matched.
    std::size_t fewest_voiced_frames = 60;
    float least_loudness_range_db = 24.0f;
    float largest_trusted_spread = 0.35f;
    // How far the equaliser, or the conversion sound by sound, may lift or cut any band; an uncertain estimate
    // gets half of the equaliser and no conversion. A conversion allowed 12 or 15 dB placed one more of seven
    // tuning people first, but cost the deep voice of the synthesis bench (71 Hz) 3 to 10 points of WER,
    // past its goal.
    float largest_envelope_gain_db = 9.0f;
    // Whether the reference's words teach a conversion sound by sound; off, the overall envelope alone (a
    // baseline for the benchmark).
    bool sound_by_sound = true;
};

// `reference` must have a median pitch; `voices` are the candidates (not empty).
VoicePlan plan_voice(const VoiceProfile& reference, std::span<const CalibratedVoice> voices, const PlanBounds& bounds);

// The equaliser for a plan, from the timbre of speech spoken to it: the base voice's envelope after every
// other change (its pitch moves the harmonics, its formants the peaks) is what is left to correct. Both
// cepstra are taken over the band the reference carries; above it the voice keeps its own envelope.
std::vector<GainPoint> envelope_correction(const VoicePlan& plan, const Cepstrum& spoken, const Cepstrum& reference,
                                           const PlanBounds& bounds, float carried_band_hz);

} // namespace corvina::speech
