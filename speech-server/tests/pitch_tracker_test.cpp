#include "tts/pitch_tracker.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace corvina::speech {
namespace {

// A glottal-like tone: a fundamental with falling harmonics, so that the period is not trivial.
std::vector<float> harmonic_tone(float hz, int rate, float seconds) {
    std::vector<float> samples(std::size_t(float(rate) * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        double value = 0.0;
        for (int harmonic = 1; harmonic <= 8; ++harmonic)
            value += std::sin(2.0 * std::numbers::pi * hz * harmonic * t) / harmonic;
        samples[i] = float(0.3 * value);
    }
    return samples;
}

TEST(PitchTracker, FindsTheFundamentalOfTonesAcrossTheVoiceRange) {
    for (float hz : {65.0f, 98.0f, 120.0f, 180.0f, 250.0f, 330.0f, 440.0f}) {
        for (int rate : {16000, 22050}) {
            const auto median = median_pitch(harmonic_tone(hz, rate, 0.5f), rate);
            ASSERT_TRUE(median) << hz << " Hz at " << rate;
            EXPECT_NEAR(*median, hz, hz * 0.01f) << hz << " Hz at " << rate;
        }
    }
}

TEST(PitchTracker, FindsNoPitchInSilenceOrNoise) {
    EXPECT_FALSE(median_pitch(std::vector<float>(16000, 0.0f), 16000));
    std::vector<float> noise(16000);
    std::uint32_t state = 12345;
    for (float& sample : noise) {
        state = state * 1664525u + 1013904223u;
        sample = float(state >> 8) / float(1 << 24) - 0.5f;
    }
    EXPECT_FALSE(median_pitch(noise, 16000));
    EXPECT_FALSE(median_pitch(std::vector<float>(100, 0.1f), 16000)); // shorter than one frame
}

} // namespace
} // namespace corvina::speech
