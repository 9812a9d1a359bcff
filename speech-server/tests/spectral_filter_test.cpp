#include "audio/spectral_filter.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "support/sine_tone.hpp"

namespace corvina::speech {
namespace {

// RMS amplitude of samples [from, to) of the audio, in dB.
double level_db(const MonoAudio& audio, double from_seconds, double to_seconds) {
    const auto from = std::size_t(from_seconds * audio.sample_rate), to = std::size_t(to_seconds * audio.sample_rate);
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += double(audio.samples[i]) * audio.samples[i];
    return 10.0 * std::log10(sum / double(to - from));
}

TEST(SpectralFilter, FlatCurvesGiveTheInputBackSampleForSample) {
    for (const int rate : {16000, 22050}) {
        const MonoAudio input = testing::sine_tone(523.0f, rate, 0.5f, 0.3f);
        const GainTrack flat{.hop_seconds = 0.01, .first_seconds = 0.0, .curves = {{{1000.0f, 0.0f}}, {}}};
        const auto output = filter_with_track(input, flat);
        ASSERT_TRUE(output) << output.error().detail;
        ASSERT_EQ(output->samples.size(), input.samples.size());
        EXPECT_EQ(output->sample_rate, rate);
        for (std::size_t i = 0; i < input.samples.size(); ++i)
            ASSERT_NEAR(output->samples[i], input.samples[i], 1e-4f) << "sample " << i << " at " << rate;
    }
}

TEST(SpectralFilter, EachMomentTakesItsOwnCurveAndEachFrequencyItsGain) {
    // A tone at 300 Hz plus one at 3 kHz; for the first half second the low tone is cut by 10 dB, for the
    // second the high tone is lifted by 6 dB.
    const int rate = 16000;
    MonoAudio input = testing::sine_tone(300.0f, rate, 1.0f, 0.2f);
    const MonoAudio high = testing::sine_tone(3000.0f, rate, 1.0f, 0.2f);
    for (std::size_t i = 0; i < input.samples.size(); ++i) input.samples[i] += high.samples[i];
    GainTrack track{.hop_seconds = 0.01, .first_seconds = 0.0, .curves = {}};
    for (int i = 0; i < 100; ++i) {
        const bool first_half = i < 50;
        track.curves.push_back({{1000.0f, first_half ? -10.0f : 0.0f}, {2000.0f, first_half ? 0.0f : 6.0f}});
    }
    const auto output = filter_with_track(input, track);
    ASSERT_TRUE(output) << output.error().detail;
    const MonoAudio low = testing::sine_tone(300.0f, rate, 1.0f, 0.2f);
    // Each tone's level from its share of the output: the other tone's is known, and they are uncorrelated.
    auto tone_level_db = [&](const MonoAudio& tone, double from, double to) {
        double product = 0.0, power = 0.0;
        const auto a = std::size_t(from * rate), b = std::size_t(to * rate);
        for (std::size_t i = a; i < b; ++i) {
            product += double(output->samples[i]) * tone.samples[i];
            power += double(tone.samples[i]) * tone.samples[i];
        }
        return 20.0 * std::log10(product / power);
    };
    EXPECT_NEAR(tone_level_db(low, 0.1, 0.4), -10.0, 0.5);
    EXPECT_NEAR(tone_level_db(high, 0.1, 0.4), 0.0, 0.5);
    EXPECT_NEAR(tone_level_db(low, 0.6, 0.9), 0.0, 0.5);
    EXPECT_NEAR(tone_level_db(high, 0.6, 0.9), 6.0, 0.5);
    EXPECT_LT(level_db(*output, 0.1, 0.4), level_db(*output, 0.6, 0.9));
}

TEST(SpectralFilter, AnEmptyTrackLeavesTheAudioAsItIs) {
    const MonoAudio input = testing::sine_tone(440.0f, 16000, 0.1f, 0.25f);
    const auto output = filter_with_track(input, {});
    ASSERT_TRUE(output);
    EXPECT_EQ(output->samples, input.samples);
}

} // namespace
} // namespace corvina::speech
