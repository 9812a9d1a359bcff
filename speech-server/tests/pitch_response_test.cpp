#include "tts/pitch_response.hpp"

#include <gtest/gtest.h>

namespace corvina::speech {
namespace {

TEST(PitchResponse, ReadsTheTargetForAWantedPitchOffTheMeasuredOnes) {
    // A voice that comes out 10 % low at 100 Hz and right at 200 Hz, measured out of order.
    const PitchResponse response{{{200.0f, 200.0f}, {100.0f, 90.0f}, {150.0f, 144.0f}}};
    struct Case {
        float wanted_hz;
        float target_hz;
    };
    for (const Case& c : {Case{90.0f, 100.0f}, Case{144.0f, 150.0f}, Case{200.0f, 200.0f},
                          Case{117.0f, 125.4f},  // between two targets, on a log scale
                          Case{45.0f, 50.0f},    // below them all: the lowest one's ratio
                          Case{300.0f, 300.0f}}) // above them all: the highest one's
        EXPECT_NEAR(response.target_for(c.wanted_hz), c.target_hz, 0.5f) << c.wanted_hz;
}

TEST(PitchResponse, WithoutMeasurementsAsksForTheWantedPitch) {
    EXPECT_EQ(PitchResponse{}.target_for(123.0f), 123.0f);
}

} // namespace
} // namespace corvina::speech
