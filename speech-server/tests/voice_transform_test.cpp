#include "tts/voice_transform.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "tts/pitch_tracker.hpp"

namespace corvina::speech {
namespace {

MonoAudio tone(float hz, int rate, float seconds) {
    MonoAudio audio{.samples = std::vector<float>(std::size_t(float(rate) * seconds)), .sample_rate = rate};
    for (std::size_t i = 0; i < audio.samples.size(); ++i)
        audio.samples[i] = float(0.5 * std::sin(2.0 * std::numbers::pi * hz * double(i) / rate));
    return audio;
}

TEST(PlayFaster, RaisesThePitchAndShortensTheAudioByTheFactorAtTheSameRate) {
    for (const double factor : {0.9, 1.0, 1.12}) {
        const auto played = play_faster(tone(150.0f, 16000, 1.0f), factor);
        ASSERT_TRUE(played) << played.error().detail;
        EXPECT_EQ(played->sample_rate, 16000);
        EXPECT_NEAR(played->seconds(), 1.0 / factor, 0.01) << factor;
        const auto pitch = median_pitch(played->samples, played->sample_rate);
        ASSERT_TRUE(pitch) << factor;
        EXPECT_NEAR(*pitch, 150.0 * factor, 1.5) << factor;
    }
}

} // namespace
} // namespace corvina::speech
