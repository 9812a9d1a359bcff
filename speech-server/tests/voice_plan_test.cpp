/*
 * Checks how plan_voice turns a reference profile and a set of calibrated base voices into a plan,
 * and how envelope_correction limits the spectral gains that follow. Helpers build profiles by
 * hand, so no audio is involved, and each test changes a few fields to reach one rule. The
 * uncertainty text links the two halves: plan_voice sets it for a weak reference and then matches
 * pitch alone, while envelope_correction halves its bound whenever it is not empty. Expected
 * numbers rest on the limits of a default PlanBounds and on each voice's own pace range, so
 * changing either moves them.
 */
#include "engines/classical/tts/voice_plan.hpp"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace corvina::speech {
namespace {

// Base voices known only by their pitch: enough for references whose timbre is not trusted.
std::vector<CalibratedVoice> voices_at(std::initializer_list<float> pitches) {
    std::vector<CalibratedVoice> voices;
    for (float hz : pitches) {
        // Every entry shares default_voice and a pace of 4 syllables a second, so only pitch can
        // decide which one is chosen.
        CalibratedVoice voice{default_voice, {}, {}};
        voice.profile.median_pitch_hz = hz;
        voice.profile.syllable_rate = 4.0f;
        voices.push_back(voice);
    }
    return voices;
}

// The 20 voiced frames alone make this profile uncertain; its spread and loudness range pass.
// Raising the count to 500 is therefore enough to make it trusted, which steady_reference relies
// on.
VoiceProfile short_reference(float pitch_hz) {
    VoiceProfile reference;
    reference.median_pitch_hz = pitch_hz;
    reference.pitch_spread = 0.1f;
    reference.syllable_rate = 6.0f;
    reference.voiced_frame_count = 20;
    reference.loudness_range_db = 40.0f;
    return reference;
}

float semitones(float to_hz, float from_hz) { return 12.0f * std::log2(to_hz / from_hz); }

TEST(VoicePlan, StartsFromTheVoiceNearestInPitchAndShiftsItNoFurtherThanTheBound) {
    const auto voices = voices_at({91.0f, 103.0f, 122.0f, 169.0f});
    struct Case {
        float reference_hz;
        float base_hz;
        float planned_hz;
    };
    for (const Case& test : {
             // Nearest wins in either direction: 150 Hz is about 2.1 semitones below 169 but 3.6
             // above 122, so the higher voice is taken and lowered.
             Case{100.0f, 103.0f, 100.0f},
             Case{75.0f, 91.0f, 75.0f},
             Case{55.0f, 91.0f, 91.0f / std::exp2(5.0f / 12.0f)}, // deeper than any voice goes: clamped
             Case{150.0f, 169.0f, 150.0f},
             Case{210.0f, 169.0f, 210.0f},
             Case{320.0f, 169.0f, 215.0f}, // above the clear range: spoken at its top
         }) {
        const VoicePlan plan = plan_voice(short_reference(test.reference_hz), voices, PlanBounds{});
        EXPECT_FLOAT_EQ(plan.base_pitch_hz, test.base_hz) << test.reference_hz;
        EXPECT_NEAR(plan.pitch_hz, test.planned_hz, 0.01f) << test.reference_hz;
        // The 55 Hz case lands exactly on the five-semitone limit, at about 68.2 Hz, so the check
        // needs a little room for float rounding.
        EXPECT_LE(std::abs(semitones(plan.pitch_hz, plan.base_pitch_hz)), 5.0f + 1e-4f) << test.reference_hz;
    }
}

TEST(VoicePlan, AnUncertainEstimateMatchesThePitchOnly) {
    const auto voices = voices_at({103.0f, 169.0f});
    VoiceProfile noisy = short_reference(180.0f);
    // With enough frames to pass the length check, the narrow loudness range is left as the reason
    // reported.
    noisy.voiced_frame_count = 500;
    noisy.loudness_range_db = 12.0f;
    for (const auto& [reference, reason] : {std::pair{short_reference(180.0f), "short reference"}, std::pair{noisy, "noisy reference"}}) {
        const VoicePlan plan = plan_voice(reference, voices, PlanBounds{});
        EXPECT_EQ(plan.uncertainty, reason);
        EXPECT_FLOAT_EQ(plan.pitch_hz, 180.0f);
        EXPECT_EQ(plan.formant_scale, 1.0f);
        // Following the reference would want 4 / 6 = 0.67, held at 0.82 by this voice's range;
        // 0.90 shows that its pace was ignored.
        EXPECT_EQ(plan.duration_stretch, 0.90f); // slt's own pace, brought to its clearest
        EXPECT_FALSE(plan.pitch_spread);
    }
}

TEST(VoicePlan, AnUnsteadyPitchEstimateIsMarkedUncertain) {
    VoiceProfile reference = short_reference(120.0f);
    reference.voiced_frame_count = 500;
    reference.pitch_spread = 0.6f;
    EXPECT_EQ(plan_voice(reference, voices_at({120.0f}), PlanBounds{}).uncertainty, "unsteady pitch");
}

// A reference whose estimate is trusted, at a pitch near every voice below.
VoiceProfile steady_reference(float syllable_rate) {
    VoiceProfile reference = short_reference(120.0f);
    reference.voiced_frame_count = 500;
    reference.syllable_rate = syllable_rate;
    return reference;
}

TEST(VoicePlan, MatchesThePaceOnlyAsFarAsTheVoiceStaysClear) {
    // Base voices speak 4 syllables a second; references from 2.5 (wanting stretch 1.6) to 6.
    struct Case {
        BaseVoice voice;
        float reference_rate;
        float stretch;
    };
    for (const Case& test : {
             // The wanted stretch is base rate over reference rate, here 4 / 4.6 = 0.87; 2.5 wants
             // 1.6 and 6 wants 0.67, so those cases show the voice's upper and lower limits.
             Case{flite_voices[0], 4.6f, 4.0f / 4.6f}, // within every range: matched
             Case{flite_voices[0], 2.5f, 0.90f},       // slt always speaks a little faster than its own pace
             Case{flite_voices[1], 2.5f, 1.25f},
             Case{flite_voices[2], 2.5f, 1.06f},
             Case{flite_voices[3], 6.0f, 0.90f},       // kal16 grows unclear when sped up further
             Case{flite_voices[0], 6.0f, 0.82f},
             Case{espeak_variants[0], 2.5f, 1.25f},    // other voices keep the general range
         }) {
        auto voices = voices_at({120.0f});
        // Only the voice identity changes; the profile keeps its 4 syllables a second, so
        // differing results come from the range tied to each voice.
        voices[0].voice = test.voice;
        const VoicePlan plan = plan_voice(steady_reference(test.reference_rate), voices, PlanBounds{});
        // An uncertain plan would ignore the reference's pace, making the stretch check below
        // meaningless.
        ASSERT_TRUE(plan.uncertainty.empty()) << plan.uncertainty;
        EXPECT_NEAR(plan.duration_stretch, test.stretch, 1e-4f) << voice_label(test.voice, "en") << " at " << test.reference_rate;
    }
}

TEST(VoicePlan, ThePitchMovesAsTheReferencesDoesButNeverSwingsAboveTheClearRange) {
    const auto voices = voices_at({122.0f, 169.0f});
    // Spread is a natural log ratio, capped by the room left under 215 Hz: at 200 Hz that is
    // ln(215 / 200) = 0.072, below the wanted 0.12. At 300 Hz the pitch is already held at 215,
    // leaving no room, and a floor of 0.04 applies.
    for (const auto& [reference_hz, spread] : {std::pair{120.0f, 0.12f}, std::pair{200.0f, std::log(215.0f / 200.0f)},
                                               std::pair{300.0f, 0.04f}}) {
        VoiceProfile reference = steady_reference(4.0f);
        reference.median_pitch_hz = reference_hz;
        reference.pitch_spread = 0.12f;
        const VoicePlan plan = plan_voice(reference, voices, PlanBounds{});
        ASSERT_TRUE(plan.pitch_spread) << reference_hz;
        EXPECT_NEAR(*plan.pitch_spread, spread, 1e-4f) << reference_hz;
    }
}

TEST(VoicePlan, TheEnvelopeIsCorrectedFullyWithinTheBoundAndHalfAsFarWhenTheEstimateIsUncertain) {
    Cepstrum spoken{}, near{}, far{};
    near[1] = 0.5f;  // a mild tilt: every band within the bound
    far[0] = 40.0f;  // a steep one: the ends of the curve beyond it
    struct Case {
        std::string uncertainty;
        float bound_db;
    };
    for (const Case& test : {Case{"", 9.0f}, Case{"short reference", 4.5f}}) {
        // The plan is filled in by hand because an empty or non-empty uncertainty is all that
        // differs between the two cases.
        VoicePlan plan;
        plan.uncertainty = test.uncertainty;
        const auto mild = envelope_correction(plan, spoken, near, PlanBounds{}, 8000.0f);
        const auto wanted = envelope_difference(spoken, near);
        ASSERT_EQ(mild.size(), wanted.size());
        for (std::size_t i = 0; i < mild.size(); ++i) {
            EXPECT_EQ(mild[i].hz, wanted[i].hz);
            EXPECT_FLOAT_EQ(mild[i].db, std::clamp(wanted[i].db, -test.bound_db, test.bound_db));
        }
        const auto steep = envelope_correction(plan, spoken, far, PlanBounds{}, 8000.0f);
        // Both extremes start at zero, so a curve lying on one side only would leave one of them
        // there and fail; the gains must reach the bound in both directions.
        float lowest = 0.0f, highest = 0.0f;
        for (const GainPoint& point : steep) {
            lowest = std::min(lowest, point.db);
            highest = std::max(highest, point.db);
        }
        EXPECT_FLOAT_EQ(highest, test.bound_db) << test.uncertainty;
        EXPECT_FLOAT_EQ(lowest, -test.bound_db) << test.uncertainty;
    }
}

} // namespace
} // namespace corvina::speech
