#include "audio/equaliser.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "support/sine_tone.hpp"

namespace corvina::speech {
namespace {

// Amplitude in the middle half, away from the edges where the filter has only part of its input.
double middle_amplitude(const std::vector<float>& samples) {
    double sum = 0.0;
    const std::size_t from = samples.size() / 4, to = 3 * samples.size() / 4;
    for (std::size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(2.0 * sum / double(to - from));
}

TEST(Equaliser, GivesEachFrequencyTheGainOfTheCurveAndKeepsTheTiming) {
    const std::vector<GainPoint> curve{{300.0f, -6.0f}, {1000.0f, 0.0f}, {3000.0f, 8.0f}};
    struct Case {
        float hz;
        double expected_db;
    };
    // Below the first point and above the last the end gains hold; between points the gain is interpolated.
    for (const Case& test : {Case{150.0f, -6.0}, Case{1000.0f, 0.0}, Case{3000.0f, 8.0}, Case{6000.0f, 8.0}}) {
        for (const int rate : {16000, 22050}) {
            const MonoAudio input = testing::sine_tone(test.hz, rate, 0.6f, 0.25f);
            const auto output = equalise(input, curve);
            ASSERT_TRUE(output) << output.error().detail;
            ASSERT_EQ(output->samples.size(), input.samples.size()) << test.hz;
            EXPECT_EQ(output->sample_rate, rate);
            const double gain_db = 20.0 * std::log10(middle_amplitude(output->samples) / middle_amplitude(input.samples));
            EXPECT_NEAR(gain_db, test.expected_db, 0.5) << test.hz << " Hz at " << rate;
            // Zero phase: the filtered tone stays in step with the input.
            double in_phase = 0.0;
            for (std::size_t i = input.samples.size() / 4; i < 3 * input.samples.size() / 4; ++i)
                in_phase += double(input.samples[i]) * output->samples[i];
            EXPECT_GT(in_phase, 0.0) << test.hz << " Hz at " << rate;
        }
    }
}

TEST(Equaliser, AnEmptyCurveOrEmptyAudioIsLeftAsItIs) {
    const MonoAudio input = testing::sine_tone(440.0f, 16000, 0.1f, 0.25f);
    const auto unchanged = equalise(input, {});
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->samples, input.samples);
    const auto empty = equalise(MonoAudio{.samples = {}, .sample_rate = 16000}, {{1000.0f, 6.0f}});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->samples.empty());
}

} // namespace
} // namespace corvina::speech
