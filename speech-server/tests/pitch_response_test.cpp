#include "engines/classical/tts/pitch_response.hpp"

#include <gtest/gtest.h>

namespace corvina::speech {
namespace {

TEST(ResponseCurve, ReadsTheValueToAskForOffTheMeasuredOnes) {
    // A voice that comes out 10 % low at 100 Hz and right at 200 Hz, measured out of order.
    const ResponseCurve response{{{200.0f, 200.0f}, {100.0f, 90.0f}, {150.0f, 144.0f}}};
    struct Case {
        float wanted;
        float asked;
    };
    for (const Case& c : {Case{90.0f, 100.0f}, Case{144.0f, 150.0f}, Case{200.0f, 200.0f},
                          Case{117.0f, 125.4f},  // between two measurements, on a log scale
                          Case{45.0f, 50.0f},    // below them all: the lowest one's ratio
                          Case{300.0f, 300.0f}}) // above them all: the highest one's
        EXPECT_NEAR(response.asked_for(c.wanted), c.asked, 0.5f) << c.wanted;
}

TEST(ResponseCurve, FollowsAVoiceThatMakesHeardOnlyPartOfWhatIsAsked) {
    // Pitch movement: 40 % of a small deviation heard, 60 % of a large one.
    const ResponseCurve movement{{{0.1f, 0.04f}, {0.4f, 0.24f}}};
    EXPECT_NEAR(movement.asked_for(0.04f), 0.1f, 1e-5f);
    EXPECT_NEAR(movement.asked_for(0.12f), 0.234f, 0.005f);
    EXPECT_NEAR(movement.asked_for(0.02f), 0.05f, 1e-5f);
}

TEST(ResponseCurve, WithoutMeasurementsAsksForTheWantedValue) {
    EXPECT_EQ(ResponseCurve{}.asked_for(123.0f), 123.0f);
}

TEST(ResponseCurve, FlattensWhenLessThanHalfOfEveryValueAskedIsHeard) {
    struct Case {
        ResponseCurve curve;
        bool flattens;
    };
    for (const Case& c : {Case{{{{0.15f, 0.04f}, {0.45f, 0.2f}}}, true}, Case{{{{0.15f, 0.04f}, {0.45f, 0.3f}}}, false},
                          Case{{{{0.15f, 0.2f}}}, false}, Case{{}, false}})
        EXPECT_EQ(c.curve.flattens(), c.flattens) << c.curve.asked_heard.size();
}

} // namespace
} // namespace corvina::speech
