#include "engines/classical/tts/voice_plan.hpp"

#include <algorithm>
#include <cmath>

#include "engines/classical/tts/voice_tuning.hpp"

namespace corvina::speech {
namespace {

constexpr float distance_beyond_bounds = 100.0f;

float semitones(float to_hz, float from_hz) { return 12.0f * std::log2(to_hz / from_hz); }

std::string uncertainty_of(const VoiceProfile& reference, const PlanBounds& bounds) {
    if (reference.voiced_frame_count < bounds.fewest_voiced_frames) return "short reference";
    if (reference.loudness_range_db < bounds.least_loudness_range_db) return "noisy reference";
    if (reference.pitch_spread.value_or(0.0f) > bounds.largest_trusted_spread) return "unsteady pitch";
    return {};
}

struct Candidate {
    const CalibratedVoice* voice;
    float cost;
    float formant_scale;
};

Candidate judge(const CalibratedVoice& voice, const VoiceProfile& reference, float target_hz, bool trusted,
                const PlanBounds& bounds) {
    const float shift = std::abs(semitones(target_hz, voice.profile.median_pitch_hz.value_or(target_hz)));
    float cost = tuning::distance_per_semitone * shift;
    if (shift > bounds.largest_pitch_shift_semitones)
        cost += distance_beyond_bounds * (1.0f + shift - bounds.largest_pitch_shift_semitones);
    if (!trusted) return {&voice, cost, 1.0f};
    // An untrusted timbre estimate would only add noise to the choice, so it is used only when trusted.
    const bool high_voice = voice.profile.median_pitch_hz.value_or(0.0f) >= bounds.high_voice_from_hz;
    const FormantMatch formants = best_formant_scale(voice.profile.frames, reference.timbre,
                                                     high_voice ? bounds.high_voice_formants : bounds.low_voice_formants,
                                                     reference.carried_band_hz);
    return {&voice, cost + formants.distance, formants.scale};
}

} // namespace

VoicePlan plan_voice(const VoiceProfile& reference, std::span<const CalibratedVoice> voices, const PlanBounds& bounds) {
    VoicePlan plan;
    plan.uncertainty = uncertainty_of(reference, bounds);
    const bool trusted = plan.uncertainty.empty();
    const float wanted_hz = std::min(reference.median_pitch_hz.value(), bounds.highest_pitch_hz);

    Candidate best{nullptr, 0.0f, 1.0f};
    for (const auto& voice : voices) {
        const Candidate candidate = judge(voice, reference, wanted_hz, trusted, bounds);
        if (!best.voice || candidate.cost < best.cost) best = candidate;
    }
    const VoiceProfile& base = best.voice->profile;
    plan.voice = best.voice->voice;

    // The pitch goes as near the reference's as the bound on shifting allows.
    plan.base_pitch_hz = base.median_pitch_hz.value_or(wanted_hz);
    const float reach = std::exp2(bounds.largest_pitch_shift_semitones / 12.0f);
    plan.pitch_hz = std::clamp(wanted_hz, plan.base_pitch_hz / reach, plan.base_pitch_hz * reach);
    plan.formant_scale = best.formant_scale;
    // Without a trusted rate the voice keeps its own pace, or the nearest one at which it is clearest.
    const PaceRange& pace = plan.voice.pace;
    plan.duration_stretch = std::clamp(1.0f, pace.lowest_stretch, pace.highest_stretch);
    if (!trusted) return plan;

    // Past the little movement every voice keeps, the pitch does not swing (one deviation up) above the
    // clear range: raised voices that moved widely lost words.
    if (reference.pitch_spread)
        plan.pitch_spread = std::clamp(std::min(*reference.pitch_spread, std::log(bounds.highest_pitch_hz / plan.pitch_hz)),
                                       bounds.lowest_spread, bounds.highest_spread);
    if (reference.syllable_rate && base.syllable_rate)
        plan.duration_stretch = std::clamp(*base.syllable_rate / *reference.syllable_rate, pace.lowest_stretch, pace.highest_stretch);
    return plan;
}

std::vector<GainPoint> envelope_correction(const VoicePlan& plan, const Cepstrum& spoken, const Cepstrum& reference,
                                           const PlanBounds& bounds, float carried_band_hz) {
    const float largest_db = plan.uncertainty.empty() ? bounds.largest_envelope_gain_db : bounds.largest_envelope_gain_db / 2.0f;
    std::vector<GainPoint> curve = envelope_difference(spoken, reference, carried_band_hz);
    for (GainPoint& point : curve) point.db = std::clamp(point.db, -largest_db, largest_db);
    return curve;
}

} // namespace corvina::speech
