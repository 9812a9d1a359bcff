#include "tts/mel_cepstrum.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace corvina::speech {
namespace {

constexpr int rate = SpectralFrames::sample_rate;

// A 120 Hz pulse train through one resonance: a crude vowel whose envelope peaks at `formant_hz`.
std::vector<float> vowel(float formant_hz, float bandwidth_hz) {
    const double radius = std::exp(-std::numbers::pi * bandwidth_hz / rate);
    const double a1 = 2.0 * radius * std::cos(2.0 * std::numbers::pi * formant_hz / rate), a2 = -radius * radius;
    std::vector<float> samples(static_cast<std::size_t>(rate));
    double y1 = 0.0, y2 = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double pulse = i % (rate / 120) == 0 ? 1.0 : 0.0;
        const double y = pulse + a1 * y1 + a2 * y2;
        samples[i] = float(0.05 * y);
        y2 = y1;
        y1 = y;
    }
    return samples;
}

Cepstrum timbre_of(const std::vector<float>& samples) {
    const auto frames = voiced_frames(samples, std::vector<bool>(samples.size() / 160, true));
    EXPECT_TRUE(frames);
    return mean_cepstrum(*frames);
}

TEST(EnvelopeDifference, TheEqualiserItGivesBringsOneEnvelopeToTheOther) {
    const std::vector<float> from = vowel(700.0f, 150.0f), to = vowel(1500.0f, 250.0f);
    const Cepstrum from_timbre = timbre_of(from), to_timbre = timbre_of(to);
    const auto equalised = equalise(MonoAudio{.samples = from, .sample_rate = rate}, envelope_difference(from_timbre, to_timbre));
    ASSERT_TRUE(equalised) << equalised.error().detail;
    const float before = cepstral_distance(from_timbre, to_timbre);
    const float after = cepstral_distance(timbre_of(equalised->samples), to_timbre);
    EXPECT_LT(after, 0.25f * before) << "before " << before << ", after " << after;
}

TEST(EnvelopeDifference, IsFlatBetweenEqualEnvelopesAndLeavesTheLevelAlone) {
    const Cepstrum timbre = timbre_of(vowel(900.0f, 200.0f));
    for (const GainPoint& point : envelope_difference(timbre, timbre)) EXPECT_NEAR(point.db, 0.0f, 1e-4f) << point.hz;
    // A louder copy of a voice has the same envelope shape: c0 is not among the coefficients.
    std::vector<float> louder = vowel(900.0f, 200.0f);
    for (float& sample : louder) sample *= 4.0f;
    for (const GainPoint& point : envelope_difference(timbre, timbre_of(louder))) EXPECT_NEAR(point.db, 0.0f, 0.05f) << point.hz;
}

} // namespace
} // namespace corvina::speech
