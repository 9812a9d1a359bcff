/*
 * Checks that a periodogram refuses frame lengths its transform cannot take, with a message
 * instead of a crash, and that it puts the power of a pure tone in the right bin.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "engines/classical/tts/periodogram.hpp"

namespace corvina::speech {
namespace {

TEST(Periodogram, RefusesAFrameLongerThanItsTransform) {
    const auto periodogram = Periodogram::create(513, 512);
    ASSERT_FALSE(periodogram);
    EXPECT_EQ(periodogram.error(), "a frame of 513 samples does not fit an FFT of 512");
    EXPECT_FALSE(Periodogram::create(0, 512));
}

// A sine wave whose frequency sits exactly on bin 32 carries nearly all its power there.
TEST(Periodogram, PutsASineWavesPowerInItsBin) {
    auto periodogram = Periodogram::create(400, 512);
    ASSERT_TRUE(periodogram) << periodogram.error();
    // For real samples the upper half of the transform mirrors the lower, which leaves 512 / 2 + 1
    // = 257 bins.
    ASSERT_EQ((*periodogram)->bin_count(), 257);
    std::vector<float> frame(400);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = float(std::sin(2.0 * std::numbers::pi * 32.0 * double(i) / 512.0));
    // The frame of 400 samples is shorter than the transform of 512, yet the peak must stay at bin
    // 32, and bin 100, far from it, must hold less than a ten-thousandth of its power.
    const auto power = (*periodogram)->of(frame);
    const auto peak = std::max_element(power.begin(), power.end());
    EXPECT_EQ(peak - power.begin(), 32);
    EXPECT_LT(power[100], *peak * 1e-4f);
}

} // namespace
} // namespace corvina::speech
