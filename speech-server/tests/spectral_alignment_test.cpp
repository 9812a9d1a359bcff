/*
 * Aligns made-up cepstrum sequences whose true pairing is known from how they were built, so a
 * path can be checked step by step without audio. One sequence is stretched or given a pause,
 * align_frames pairs it with the original, and confident_steps then drops the steps where one side
 * stands still.
 */
#include "engines/classical/tts/spectral_alignment.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace corvina::speech {
namespace {

// A sequence of distinct, slowly changing cepstra, as a sentence's would be.
std::vector<Cepstrum> gliding(std::size_t count, float phase) {
    std::vector<Cepstrum> frames(count);
    for (std::size_t t = 0; t < count; ++t)
        for (std::size_t c = 0; c < cepstrum_size; ++c)
            frames[t][c] = std::sin(0.07f * float(t) * float(c + 1) + phase) + 0.5f * float(c % 3);
    return frames;
}

TEST(SpectralAlignment, PairsEachMomentWithTheSameMomentOfASlowerRecording) {
    const auto fast = gliding(120, 0.0f);
    std::vector<Cepstrum> slow;
    for (const Cepstrum& frame : fast) slow.insert(slow.end(), 2, frame); // every moment twice as long
    for (Cepstrum& frame : slow) frame[0] += 3.0f;                         // and another voice's timbre
    const Alignment alignment = align_frames(fast, slow, 0.3f);
    ASSERT_FALSE(alignment.path.empty());
    EXPECT_EQ(alignment.path.front().first, 0u);
    EXPECT_EQ(alignment.path.back().first, fast.size() - 1);
    EXPECT_EQ(alignment.path.back().second, slow.size() - 1);
    // Slow frames 2k and 2k + 1 are both copies of fast frame k, so slow frame 7 has to pair with
    // fast frame 3.
    for (const AlignedFrames& step : alignment.path) EXPECT_EQ(step.second / 2, step.first) << step.first << " " << step.second;
    EXPECT_LT(alignment.mean_distance, 1e-4f); // the timbre alone costs nothing

    // As long as the slow recording, so only the content differs from the pairing above.
    const Alignment unrelated = align_frames(fast, gliding(240, 1.7f), 0.3f);
    EXPECT_GT(unrelated.mean_distance, 0.5f);
}

TEST(SpectralAlignment, StretchesWhereOneRecordingStandsStillAreNotConfident) {
    // The second recording holds a pause in the middle that the first lacks.
    const auto first = gliding(100, 0.0f);
    std::vector<Cepstrum> second(first.begin(), first.begin() + 50);
    // The copies fill frames 50 to 89 of 140 and repeat frame 49.
    second.insert(second.end(), 40, first[49]);
    second.insert(second.end(), first.begin() + 50, first.end());
    const Alignment alignment = align_frames(first, second, 0.5f);
    const auto kept = confident_steps(alignment, 3, 2.0f);
    ASSERT_FALSE(kept.empty());
    // Frames 53 to 87 must be gone; the few at either edge of the pause may stay.
    for (const AlignedFrames& step : kept) EXPECT_FALSE(step.second > 52 && step.second < 88) << "paired inside the pause: " << step.second;
    // Without this, a filter that dropped nearly everything would pass the check above.
    EXPECT_GT(kept.size(), 80u);
}

TEST(SpectralAlignment, EmptyRecordingsHaveNoPath) {
    EXPECT_TRUE(align_frames({}, gliding(10, 0.0f), 0.3f).path.empty());
    EXPECT_TRUE(align_frames(gliding(10, 0.0f), {}, 0.3f).path.empty());
}

} // namespace
} // namespace corvina::speech
