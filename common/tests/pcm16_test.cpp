/*
 * Checks the sample conversion with chosen floats for rounding and clipping, then with a sweep
 * through the steps there and back.
 */
#include "corvina/pcm16.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvina {
namespace {

TEST(Pcm16, FloatSamplesBecomeTheNearestStepClippedToFullScale) {
    // 0.5 scales to 16383.5, and std::lround takes halves away from zero, hence ±16384. Infinities
    // are clamped before the conversion to an integer.
    const std::pair<float, std::int16_t> cases[] = {
        {0.0f, 0},         {1.0f, 32767},       {-1.0f, -32767},    {2.0f, 32767},
        {-2.0f, -32767},   {0.5f, 16384},       {-0.5f, -16384},    {1.0f / 32767, 1},
        {0.49f / 32767, 0}, {-1.51f / 32767, -2},
        {std::numeric_limits<float>::infinity(), 32767}, {-std::numeric_limits<float>::infinity(), -32767},
    };
    for (const auto& [sample, expected] : cases) EXPECT_EQ(pcm16_from_float(sample), expected) << sample;
}

// The same scale both ways: every 16-bit value that a float can produce comes back as itself.
TEST(Pcm16, EveryStepSurvivesTheRoundTrip) {
    // The counter is an int because a 16-bit one could not pass 32767 to end the loop.
    for (int step = -32767; step <= 32767; ++step) {
        const auto pcm = static_cast<std::int16_t>(step);
        ASSERT_EQ(pcm16_from_float(float_from_pcm16(pcm)), pcm) << step;
    }
    EXPECT_FLOAT_EQ(float_from_pcm16(32767), 1.0f);
    EXPECT_FLOAT_EQ(float_from_pcm16(-32767), -1.0f);
    EXPECT_LT(float_from_pcm16(-32768), -1.0f);
    EXPECT_EQ(pcm16_from_float(float_from_pcm16(-32768)), -32767);
}

} // namespace
} // namespace corvina
