// The pitch tracker on real people's recordings against Praat, the reference tool, searching the same
// range: the median within 5 % on clean recordings, and 10 % on noisy ones (HF radio).
#include <gtest/gtest.h>

#include "audio/audio_decoder.hpp"
#include "real_voices.hpp"
#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"
#include "engines/classical/tts/pitch_tracker.hpp"
#include "engines/classical/tts/synthesizer.hpp"
#include "engines/classical/tts/voice_profile.hpp"

namespace corvina::speech {
namespace {

TEST(RealVoicePitch, TheMedianIsPraatsOnEveryRecordingOfARealVoice) {
    const auto voices = real_voices::installed();
    // Missing recordings skip the test, as they are an optional installation. Once there are some,
    // a missing Praat result is a failure, so the comparison cannot drop out unnoticed.
    if (voices.empty()) GTEST_SKIP() << "no recordings of real voices are installed (codec2-examples, alsa-utils)";
    const testing::TempDir dir;
    const PitchRange range;
    for (const auto& voice : voices) {
        const auto file = real_voices::prepare(voice, dir.path());
        // Praat is given the tracker's own limits. With a wider range it could settle on an octave
        // the tracker never considers, and the two medians would not be comparable.
        const auto praat_hz = real_voices::praat_median_pitch(file, range.lowest_hz, range.highest_hz);
        ASSERT_TRUE(praat_hz) << voice.name << ": Praat gave no median (is praat installed?)";
        const auto audio = decode_audio(testing::read_bytes(file), {.sample_rate = 16000, .max_seconds = 60});
        ASSERT_TRUE(audio) << voice.name << ": " << audio.error().detail;
        const auto tracked_hz = median_pitch_of(*audio);
        ASSERT_TRUE(tracked_hz) << voice.name;
        // Two layers are checked in turn: the outer one says whether the tracking worked, the
        // inner one whether there was any voiced frame to take a median from. Only after both is
        // the double dereference below valid.
        ASSERT_TRUE(*tracked_hz) << voice.name << ": no voiced frames";
        const double tolerance = voice.condition == real_voices::Condition::Clean ? 0.05 : 0.10;
        // The ratio is compared with 1, so the tolerance is a share of the pitch and equally
        // strict for low and high voices.
        EXPECT_NEAR(**tracked_hz / *praat_hz, 1.0, tolerance) << voice.name << ": " << **tracked_hz << " Hz, Praat " << *praat_hz;
    }
}

TEST(RealVoicePitch, TheVoiceIsPlannedAtTheRealPersonsPitchAfterNoiseSuppression) {
    // As the page asks: the reference denoised. The plan's pitch is the person's, up to the clear range's top.
    const auto voices = real_voices::installed();
    if (voices.empty()) GTEST_SKIP() << "no recordings of real voices are installed (codec2-examples, alsa-utils)";
    const testing::TempDir dir;
    const PitchRange range;
    const PlanBounds bounds;
    // One synthesizer serves all the voices, and it gets the same bounds that cap the expected
    // pitch below.
    Synthesizer synthesizer(bounds);
    for (const auto& voice : voices) {
        const auto file = real_voices::prepare(voice, dir.path());
        const auto praat_hz = real_voices::praat_median_pitch(file, range.lowest_hz, range.highest_hz);
        ASSERT_TRUE(praat_hz) << voice.name;
        // The final true asks for noise suppression. Here value() throws if the file cannot be
        // decoded, which ends the test.
        const auto matched = synthesizer.match(decode_audio(testing::read_bytes(file), {.sample_rate = 16000, .max_seconds = 60}).value(), true);
        ASSERT_TRUE(matched) << voice.name << ": " << matched.error().detail;
        // A voice above the highest pitch a plan may have is expected at that limit, not at its
        // own pitch.
        const double wanted_hz = std::min(*praat_hz, double(bounds.highest_pitch_hz));
        EXPECT_NEAR(matched->english.pitch_hz / wanted_hz, 1.0, 0.10) << voice.name << ", Praat " << *praat_hz << " Hz";
    }
}

} // namespace
} // namespace corvina::speech
