/*
 * Checks the spectral envelope functions on synthetic vowels whose resonance is chosen by the
 * test, so the expected result follows from how the signal was built. Samples become frames, and
 * the frames are averaged into a cepstrum or into band levels, which the tests compare by
 * distance, by gain curve or band by band. The tests share only the sample rate and the helpers,
 * so they can run in any order.
 */
#include "engines/classical/tts/mel_cepstrum.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "audio/resample.hpp"

namespace corvina::speech {
namespace {

constexpr int rate = SpectralFrames::sample_rate;

// A 120 Hz pulse train through one resonance: a crude vowel whose envelope peaks at `formant_hz`.
std::vector<float> vowel(float formant_hz, float bandwidth_hz) {
    // The pole radius of a two-pole resonator: a wider band gives a smaller radius and a faster
    // decay. It stays below 1 for any positive bandwidth, which keeps the recursion below from
    // growing without end.
    const double radius = std::exp(-std::numbers::pi * bandwidth_hz / rate);
    const double a1 = 2.0 * radius * std::cos(2.0 * std::numbers::pi * formant_hz / rate), a2 = -radius * radius;
    // As many samples as the rate, so one second of sound.
    std::vector<float> samples(static_cast<std::size_t>(rate));
    double y1 = 0.0, y2 = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The period is a whole number of samples, so the pitch is only close to 120 Hz: a rate of
        // 16000, for example, would give 133 samples, or about 120.3 Hz.
        const double pulse = i % (rate / 120) == 0 ? 1.0 : 0.0;
        const double y = pulse + a1 * y1 + a2 * y2;
        samples[i] = float(0.05 * y);
        // y2 must take the old y1 before y1 is overwritten, or both delays would hold the same
        // sample.
        y2 = y1;
        y1 = y;
    }
    return samples;
}

SpectralFrames frames_of(const std::vector<float>& samples) {
    // One voiced flag for each full 160 samples, all true because the pulse train never pauses; a
    // shorter remainder gets no flag.
    auto frames = voiced_frames(samples, std::vector<bool>(samples.size() / 160, true));
    // EXPECT rather than ASSERT, since ASSERT can only be used in functions that return void. A
    // failure is recorded and empty frames are returned.
    EXPECT_TRUE(frames);
    return frames ? std::move(*frames) : SpectralFrames{};
}

Cepstrum timbre_of(const std::vector<float>& samples) { return mean_cepstrum(frames_of(samples)); }

// The signal as a telephone line carries it: sampled at 8 kHz and back, nothing left above 4 kHz.
std::vector<float> telephone_band(const std::vector<float>& samples) {
    // Going down to 8 kHz removes the highs; coming back to the common rate lets the same frame
    // analysis read both versions.
    const auto narrow = resample(MonoAudio{.samples = samples, .sample_rate = rate}, 8000);
    EXPECT_TRUE(narrow);
    const auto back = resample(*narrow, rate);
    EXPECT_TRUE(back);
    return back->samples;
}

TEST(EnvelopeDifference, TheEqualiserItGivesBringsOneEnvelopeToTheOther) {
    const std::vector<float> from = vowel(700.0f, 150.0f), to = vowel(1500.0f, 250.0f);
    const Cepstrum from_timbre = timbre_of(from), to_timbre = timbre_of(to);
    // The order of the arguments sets the sign of the gains: from first, to second, applied to the
    // from signal. Swapped, the equaliser would push the two envelopes further apart.
    const auto equalised = equalise(MonoAudio{.samples = from, .sample_rate = rate}, envelope_difference(from_timbre, to_timbre));
    ASSERT_TRUE(equalised) << equalised.error().detail;
    const float before = cepstral_distance(from_timbre, to_timbre);
    const float after = cepstral_distance(timbre_of(equalised->samples), to_timbre);
    // The bound is relative, so it holds whatever the scale of the distance: at least three
    // quarters of it must go.
    EXPECT_LT(after, 0.25f * before) << "before " << before << ", after " << after;
}

TEST(EnvelopeDifference, IsFlatBetweenEqualEnvelopesAndLeavesTheLevelAlone) {
    const Cepstrum timbre = timbre_of(vowel(900.0f, 200.0f));
    for (const GainPoint& point : envelope_difference(timbre, timbre)) EXPECT_NEAR(point.db, 0.0f, 1e-4f) << point.hz;
    // A louder copy of a voice has the same envelope shape: c0 is not among the coefficients.
    std::vector<float> louder = vowel(900.0f, 200.0f);
    // Four times the amplitude is about 12 dB, so a level that leaked into the curve would far
    // exceed the 0.05 dB allowed.
    for (float& sample : louder) sample *= 4.0f;
    for (const GainPoint& point : envelope_difference(timbre, timbre_of(louder))) EXPECT_NEAR(point.db, 0.0f, 0.05f) << point.hz;
}

TEST(CarriedBand, IsTheWholeBandForWidebandSpeechAndEndsNearFourKilohertzForTelephoneSpeech) {
    const std::vector<float> wide = vowel(900.0f, 200.0f);
    EXPECT_EQ(carried_band_hz(frames_of(wide)), rate / 2.0f);
    const float telephone_hz = carried_band_hz(frames_of(telephone_band(wide)));
    EXPECT_GT(telephone_hz, 3500.0f);
    EXPECT_LT(telephone_hz, 4700.0f);
}

TEST(CarriedBand, AVoiceComparedOverTheBandBothCarryIsTheSameVoiceWhateverTheLineCut) {
    const std::vector<float> wide = vowel(900.0f, 200.0f);
    const SpectralFrames telephone = frames_of(telephone_band(wide));
    // The limit is measured on the telephone version and then used for both voices, since it is
    // the narrower of the two.
    const float band_hz = carried_band_hz(telephone);
    const Cepstrum narrow_timbre = mean_cepstrum(telephone, 1.0f, band_hz);
    const float over_shared_band = cepstral_distance(mean_cepstrum(frames_of(wide), 1.0f, band_hz), narrow_timbre);
    const float over_whole_band = cepstral_distance(timbre_of(wide), mean_cepstrum(telephone));
    EXPECT_LT(over_shared_band, 0.1f * over_whole_band) << over_shared_band << " against " << over_whole_band;
    // The gain that would bring the wideband voice to the telephone one is flat: no highs are cut.
    for (const GainPoint& point : envelope_difference(mean_cepstrum(frames_of(wide), 1.0f, band_hz), narrow_timbre, band_hz))
        EXPECT_NEAR(point.db, 0.0f, 1.5f) << point.hz;
}

// Every band's level over a recording's frames, as frame_band_levels gives it, averaged.
BandLevels mean_band_levels(const std::vector<float>& samples, float highest_hz) {
    const auto levels = frame_band_levels(frames_of(samples), highest_hz);
    BandLevels mean{};
    // Each frame is divided by the frame count as it is added, so no frames at all leaves zeros
    // instead of dividing by zero.
    for (const BandLevels& frame : levels)
        for (std::size_t band = 0; band < mean.size(); ++band) mean[band] += frame[band] / float(levels.size());
    return mean;
}

TEST(BandLevels, PeakAtTheResonanceLeaveTheLevelOutAndAreZeroAboveTheCarriedBand) {
    constexpr float formant_hz = 1500.0f, highest_hz = 4000.0f;
    std::vector<float> voice = vowel(formant_hz, 200.0f), louder = voice;
    for (float& sample : louder) sample *= 4.0f;
    const BandLevels levels = mean_band_levels(voice, highest_hz), louder_levels = mean_band_levels(louder, highest_hz);
    const auto curve = gains_of_band_levels(levels);
    // Fatal on purpose: the loop below uses one index for both the curve and the levels.
    ASSERT_EQ(curve.size(), levels.size());
    const auto peak = std::max_element(curve.begin(), curve.end(), [](const GainPoint& a, const GainPoint& b) { return a.db < b.db; });
    EXPECT_NEAR(peak->hz, formant_hz, 200.0f);
    float carried_sum = 0.0f;
    for (std::size_t band = 0; band < levels.size(); ++band) {
        EXPECT_NEAR(louder_levels[band], levels[band], 0.05f) << curve[band].hz;
        if (curve[band].hz > highest_hz) {
            // Exactly zero, not nearly: these bands are left out, so they also add nothing to
            // carried_sum.
            EXPECT_EQ(levels[band], 0.0f) << curve[band].hz;
        }
        carried_sum += levels[band];
    }
    EXPECT_NEAR(carried_sum, 0.0f, 0.01f) << "levels are about the frame's mean over the carried bands";
}

} // namespace
} // namespace corvina::speech
