#include "engines/classical/tts/pitch_tracker.hpp"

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

// Frequencies whose logarithms are spread normally with the given deviation around 120 Hz (evenly
// spaced quantiles, so the set is exact rather than random), with unvoiced frames in between.
std::vector<float> spread_track(float deviation, std::size_t count) {
    std::vector<float> track;
    for (std::size_t i = 0; i < count; ++i) {
        const double p = (double(i) + 0.5) / double(count);
        // Inverse of the normal distribution by bisection: accurate enough and free of dependencies.
        double low = -6.0, high = 6.0;
        for (int step = 0; step < 60; ++step) {
            const double middle = (low + high) / 2.0;
            (0.5 * std::erfc(-middle / std::numbers::sqrt2) < p ? low : high) = middle;
        }
        track.push_back(float(120.0 * std::exp(deviation * low)));
        track.push_back(0.0f);
    }
    return track;
}

TEST(PitchTracker, SpreadIsTheDeviationOfLogPitchAndShrugsOffOctaveErrors) {
    for (float deviation : {0.05f, 0.1f, 0.2f}) {
        auto track = spread_track(deviation, 400);
        ASSERT_TRUE(spread_of_voiced(track));
        EXPECT_NEAR(*spread_of_voiced(track), deviation, deviation * 0.05f);
        for (std::size_t i = 0; i < track.size(); i += 20) track[i] *= 2.0f; // one voiced frame in ten an octave off
        EXPECT_NEAR(*spread_of_voiced(track), deviation, deviation * 0.35f) << deviation;
    }
    EXPECT_FALSE(spread_of_voiced(std::vector<float>{0.0f, 120.0f, 0.0f}));
}

} // namespace
} // namespace corvina::speech
