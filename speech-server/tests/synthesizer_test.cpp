#include "tts/synthesizer.hpp"

#include <memory>

#include <gtest/gtest.h>

#include "audio/audio_decoder.hpp"

#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"
#include "tts/language_guess.hpp"
#include "tts/pitch_tracker.hpp"
#include "tts/voice_profile.hpp"

namespace corvina::speech {
namespace {

using testing::TempDir;

const std::string sentence = "Our garden was full of roses last summer, and the neighbours came by every evening.";

MonoAudio decoded(const std::filesystem::path& file) {
    auto audio = decode_audio(testing::read_bytes(file), {.sample_rate = 16000, .max_seconds = 300});
    if (!audio) throw std::runtime_error(audio.error().detail);
    return std::move(*audio);
}

class SynthesizerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        directory = std::make_unique<TempDir>();
        testing::run_tool("espeak-ng -v en-us+f3 -p 75 -w '" + (*directory / "high.wav").string() +
                          "' 'Could you bring the blue umbrella? It looks like rain again this afternoon.'");
        synthesizer = std::make_unique<Synthesizer>();
    }
    static void TearDownTestSuite() {
        synthesizer.reset();
        directory.reset();
    }

    static std::unique_ptr<TempDir> directory;
    static std::unique_ptr<Synthesizer> synthesizer;
};

std::unique_ptr<TempDir> SynthesizerTest::directory;
std::unique_ptr<Synthesizer> SynthesizerTest::synthesizer;

TEST_F(SynthesizerTest, SpeaksAtTheReferencesPitchWithAMatchedVoice) {
    for (const auto& reference_file : {testing::spoken_recording(), *directory / "high.wav"}) {
        const MonoAudio reference = decoded(reference_file);
        const float reference_pitch = median_pitch(reference.samples, reference.sample_rate).value();

        const auto output = synthesizer->synthesise({.text = sentence, .reference = reference, .denoise_reference = true});
        ASSERT_TRUE(output) << output.error().detail;
        EXPECT_NE(output->backend.find("approximate match"), std::string::npos) << output->backend;
        EXPECT_GT(output->audio.seconds(), 2.0) << reference_file;
        const auto output_pitch = median_pitch(output->audio.samples, output->audio.sample_rate);
        ASSERT_TRUE(output_pitch) << reference_file;
        EXPECT_NEAR(*output_pitch / reference_pitch, 1.0, 0.10) << reference_file << ": " << output->backend;
    }
}

TEST_F(SynthesizerTest, MatchedVoiceIsCloserToTheReferenceThanTheDefaultVoice) {
    const MonoAudio reference = decoded(*directory / "high.wav");
    const auto output = synthesizer->synthesise({.text = sentence, .reference = reference, .denoise_reference = false});
    ASSERT_TRUE(output) << output.error().detail;
    const VoiceProfile target = analyse_voice(reference).value();
    const float matched = cepstral_distance(analyse_voice(output->audio).value().timbre, target.timbre);
    const float unmatched =
        cepstral_distance(analyse_voice(speak(default_voice, english, sentence).value()).value().timbre, target.timbre);
    EXPECT_LT(matched, unmatched) << output->backend;
}

TEST_F(SynthesizerTest, WithoutAReferenceTheDefaultVoiceSpeaksUnmatched) {
    const auto output = synthesizer->synthesise({.text = "Good morning.", .reference = std::nullopt, .denoise_reference = false});
    ASSERT_TRUE(output) << output.error().detail;
    EXPECT_EQ(output->backend, "flite-slt (no reference, unmatched)");
    EXPECT_GT(output->audio.seconds(), 0.3);
}

TEST_F(SynthesizerTest, TextInAnotherLanguageIsSpokenByEspeakNg) {
    const auto output = synthesizer->synthesise(
        {.text = "Der Hund läuft über die Straße und ich sehe ihn nicht.", .reference = decoded(testing::spoken_recording()),
         .denoise_reference = false});
    ASSERT_TRUE(output) << output.error().detail;
    EXPECT_EQ(output->backend.rfind("espeak-de", 0), 0u) << output->backend;
}

TEST_F(SynthesizerTest, RefusesAReferenceWithoutVoicedSpeech) {
    const auto output = synthesizer->synthesise(
        {.text = sentence, .reference = MonoAudio{.samples = std::vector<float>(32000, 0.0f), .sample_rate = 16000},
         .denoise_reference = false});
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error().kind, ErrorKind::InvalidField);
}

TEST(BaseVoices, AnEngineThatCannotSpeakSaysWhichAndWhy) {
    struct Case {
        BaseVoice voice;
        std::string_view language;
        std::string detail;
    };
    const std::vector<Case> cases{
        {{SpeechEngine::Flite, "nosuch"}, english, "flite has no voice nosuch"},
        {{SpeechEngine::Espeak, ""}, "zz-nosuch", "espeak-ng has no voice zz-nosuch"},
    };
    for (const auto& [voice, language, detail] : cases) {
        const auto speech = speak(voice, language, "Hello.");
        ASSERT_FALSE(speech) << detail;
        EXPECT_EQ(speech.error().kind, ErrorKind::Internal);
        EXPECT_EQ(speech.error().detail, detail);
    }
}

} // namespace
} // namespace corvina::speech
