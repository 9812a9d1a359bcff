/*
 * Checks that play_faster acts like a sped-up tape, moving pitch and length together while the
 * sample rate stays put, with median_pitch measuring the result.
 */
#include "engines/classical/tts/voice_transform.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "support/sine_tone.hpp"

#include "engines/classical/tts/pitch_tracker.hpp"

namespace corvina::speech {
namespace {

TEST(PlayFaster, RaisesThePitchAndShortensTheAudioByTheFactorAtTheSameRate) {
    for (const double factor : {0.9, 1.0, 1.12}) {
        const auto played = play_faster(testing::sine_tone(150.0f, 16000, 1.0f, 0.5f), factor);
        ASSERT_TRUE(played) << played.error().detail;
        EXPECT_EQ(played->sample_rate, 16000);
        // One second at 150 Hz played at 1.12 should last about 0.893 s and sound at 168 Hz.
        EXPECT_NEAR(played->seconds(), 1.0 / factor, 0.01) << factor;
        const auto pitch = median_pitch(played->samples, played->sample_rate);
        ASSERT_TRUE(pitch) << factor;
        EXPECT_NEAR(*pitch, 150.0 * factor, 1.5) << factor;
    }
}

} // namespace
} // namespace corvina::speech
