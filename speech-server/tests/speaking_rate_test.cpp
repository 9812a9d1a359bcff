#include "tts/speaking_rate.hpp"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace corvina::speech {
namespace {

constexpr int rate = 16000;

// A voiced tone whose loudness rises and falls `per_second` times a second, as vowels between
// consonants do, with a 0.5 s pause in the middle that is no speaking time.
std::vector<float> syllables_at(double per_second, double speaking_seconds) {
    std::vector<float> samples;
    auto speak = [&](double seconds) {
        for (std::size_t i = 0; i < std::size_t(seconds * rate); ++i) {
            const double t = double(i) / rate;
            const double envelope = 0.05 + 0.95 * std::pow(std::sin(std::numbers::pi * per_second * t), 2.0);
            samples.push_back(float(0.5 * envelope * std::sin(2.0 * std::numbers::pi * 120.0 * t)));
        }
    };
    speak(speaking_seconds / 2);
    samples.resize(samples.size() + rate / 2, 0.0f);
    speak(speaking_seconds / 2);
    return samples;
}

TEST(SpeakingRate, CountsSyllablesPerSecondOfSpeakingAcrossEverydayRates) {
    for (const double per_second : {2.5, 4.0, 5.5, 7.0}) {
        const auto samples = syllables_at(per_second, 4.0);
        const std::vector<float> voiced(samples.size() / 160, 120.0f);
        const auto measured = syllable_rate(samples, rate, voiced);
        ASSERT_TRUE(measured) << per_second;
        EXPECT_NEAR(*measured / per_second, 1.0, 0.15) << per_second;
    }
}

TEST(SpeakingRate, CountsOnlyVoicedNuclei) {
    const auto samples = syllables_at(4.0, 4.0);
    EXPECT_FALSE(syllable_rate(samples, rate, std::vector<float>(samples.size() / 160, 0.0f)));
}

} // namespace
} // namespace corvina::speech
