// The neural engine's small parts: the model tool's lines read as events, long audio cut for Whisper's
// window, and sherpa's language tags.
#include <cmath>

#include <gtest/gtest.h>

#include "engines/neural/audio_pieces.hpp"
#include "engines/neural/preparation_events.hpp"
#include "engines/neural/whisper_recognizer.hpp"
#include "service/service_health.hpp"

namespace corvina::speech {
namespace {

TEST(PreparationEvents, ReadsTheThreeEventsOfTheModelTool) {
    const auto progress = read_preparation_event(
        R"({"event":"progress","stage":"download","file":"model.safetensors","done":123,"total":456,"rate":7.8e6})");
    // The kind is asserted before std::get, which would throw on another kind of event. A line
    // that is no event gives an empty result, and the first half of the condition catches that.
    ASSERT_TRUE(progress && std::holds_alternative<PreparationProgress>(*progress));
    const auto& step = std::get<PreparationProgress>(*progress);
    EXPECT_EQ(step.stage, "download");
    EXPECT_EQ(step.file, "model.safetensors");
    EXPECT_EQ(step.done, 123u);
    EXPECT_EQ(step.total, 456u);
    EXPECT_DOUBLE_EQ(step.rate, 7.8e6);

    // The spaces after the colons differ from the line above on purpose or not, but both must read
    // alike, so the line has to be parsed as JSON and not matched as text.
    const auto ready = read_preparation_event(R"({"event": "ready", "dir": "/abs/folder"})");
    ASSERT_TRUE(ready && std::holds_alternative<PreparationReady>(*ready));
    EXPECT_EQ(std::get<PreparationReady>(*ready).dir, "/abs/folder");

    const auto failed = read_preparation_event(R"({"event":"error","message":"one line for a person"})");
    ASSERT_TRUE(failed && std::holds_alternative<PreparationFailed>(*failed));
    EXPECT_EQ(std::get<PreparationFailed>(*failed).message, "one line for a person");
}

TEST(PreparationEvents, AnythingElseIsNoEvent) {
    // The list goes from text that is no JSON, through valid JSON that is no object ("[]" and
    // "42"), to objects whose event is unknown, absent or not a string. A ready event without an
    // absolute folder is no event either, since there would be nothing to load.
    for (const char* line : {"", "Downloading model.safetensors: 12%", "{", "[]", "42", R"({"event":"unknown"})",
                             R"({"stage":"download"})", R"({"event":"ready"})", R"({"event":"ready","dir":"relative"})",
                             R"({"event":"ready","dir":7})", R"({"event":["progress"]})"}) {
        EXPECT_FALSE(read_preparation_event(line)) << line;
    }
}

TEST(PreparationEvents, OddFieldsOfAKnownEventReadAsUnknown) {
    // Fields of the wrong type do not discard the event; they read as 0, which stands for unknown.
    // The total of -5 must become 0 as well, and not wrap round to a huge unsigned number.
    const auto progress = read_preparation_event(R"({"event":"progress","done":"lots","total":-5,"rate":"fast"})");
    ASSERT_TRUE(progress && std::holds_alternative<PreparationProgress>(*progress));
    const auto& step = std::get<PreparationProgress>(*progress);
    EXPECT_EQ(step.done, 0u);
    EXPECT_EQ(step.total, 0u);
    EXPECT_EQ(step.rate, 0.0);
    // Unlike a ready event without a folder, an error without a message still counts: the failure
    // is real, so a general text takes the place of the reason.
    const auto failed = read_preparation_event(R"({"event":"error"})");
    ASSERT_TRUE(failed);
    EXPECT_EQ(std::get<PreparationFailed>(*failed).message, "the model tool failed without saying why");
}

TEST(ModelStates, ReadForAPersonWithTheirProgressInFittingUnits) {
    struct Case {
        EngineHealth health;
        std::string text;
    };
    // Starts from a loading state in the given stage and fills in the two counts, leaving file and
    // rate unset so that neither appears in the text.
    const auto loading = [](std::string stage, std::uint64_t done, std::uint64_t total) {
        EngineHealth health = EngineHealth::loading("neural", "openai/whisper-base", std::move(stage));
        health.progress.done = done;
        health.progress.total = total;
        return health;
    };
    // The total, when known, sets the unit for both numbers: 800 of 2100 reads as "0.8 of 2.1 kB"
    // although 800 alone is less than a kilobyte. A total of 0 means unknown, so only the amount
    // done is shown, and with both at 0 only the stage remains. The convert step's 1 of 3 carries
    // no unit.
    for (const auto& [health, text] : std::vector<Case>{
             {loading("download", 12000000, 145200000), "openai/whisper-base (neural): loading, download 12.0 of 145.2 MB"},
             {loading("download", 800, 2100), "openai/whisper-base (neural): loading, download 0.8 of 2.1 kB"},
             {loading("download", 3500000, 0), "openai/whisper-base (neural): loading, download 3.5 MB"},
             {loading("convert", 1, 3), "openai/whisper-base (neural): loading, convert 1 of 3"},
             {loading("prepare", 0, 0), "openai/whisper-base (neural): loading, prepare"},
             {EngineHealth::ready("classical", "pocketsphinx en-us"), "pocketsphinx en-us (classical): ready"},
             {EngineHealth::unavailable("neural", "openai/whisper-base", "no space left"),
              "openai/whisper-base (neural): unavailable: no space left"},
         }) {
        EXPECT_EQ(describe(health), text);
    }
}

TEST(ModelStates, AnUnavailableCapabilitySaysLoadingOrWhy) {
    // While a model is loading the message says "not available yet" and names the model and its
    // stage, so a caller knows that trying again may help.
    const CapabilityHealth loading{.engines = {EngineHealth::loading("neural", "openai/whisper-tiny", "convert")}};
    EXPECT_EQ(unavailable_detail("Transcription", loading),
              "Transcription is not available yet: openai/whisper-tiny (neural) is loading, convert");
    // Both engines have failed here, and the message gives the reason of the first one only: "disk
    // full" appears and "no model" does not.
    const CapabilityHealth failed{.engines = {EngineHealth::unavailable("neural", "openai/whisper-tiny", "disk full"),
                                              EngineHealth::unavailable("classical", "pocketsphinx en-us", "no model")}};
    EXPECT_EQ(unavailable_detail("Transcription", failed), "Transcription is unavailable: disk full");
}

TEST(WhisperLanguage, SherpasTagBecomesTheCode) {
    // The marks around a tag are removed, a bare code passes through unchanged, and an empty tag
    // stays empty.
    EXPECT_EQ(whisper_language_code("<|en|>"), "en");
    EXPECT_EQ(whisper_language_code("<|de|>"), "de");
    EXPECT_EQ(whisper_language_code("fr"), "fr");
    EXPECT_EQ(whisper_language_code(""), "");
}

// A tone at `rate` with silent stretches at the given seconds.
std::vector<float> tone_with_pauses(double seconds, const std::vector<double>& pauses, int rate) {
    std::vector<float> samples(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        bool quiet = false;
        // Each pause lasts 0.3 s from its start. One at 26 s covers 26.0 to 26.3 and has its
        // middle at 26.15, which is where the test below expects the cut.
        for (const double pause : pauses) quiet = quiet || (t >= pause && t < pause + 0.3);
        samples[i] = quiet ? 0.0f : float(0.5 * std::sin(2 * M_PI * 220 * t));
    }
    return samples;
}

TEST(AudioPieces, ShortAudioIsOnePiece) {
    // 12 s at 16000 samples a second are 192000 samples, which must come back as one piece of the
    // full size.
    const auto samples = tone_with_pauses(12, {}, 16000);
    const auto pieces = cut_into_pieces(samples, whisper_piece_limits(16000));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].size(), samples.size());
}

TEST(AudioPieces, LongAudioIsCutInItsPausesNearEachBoundary) {
    constexpr int rate = 16000;
    struct Case {
        double seconds;
        std::vector<double> pauses;
        std::vector<double> cuts; // expected, within 0.3 s
    };
    // In the 70 s case the pause at 10 s is passed over as too early and the one at 26 s is taken.
    // After the cut at 50.15 s only 19.85 s remain, which fit in one piece, so the pause at 60 s
    // is not used. In the 40 s case the cut at 27.65 s leaves 12.35 s.
    for (const auto& [seconds, pauses, cuts] : std::vector<Case>{
             {70, {10, 26, 50, 60}, {26.15, 50.15}},
             {40, {3, 27.5}, {27.65}},
             {60, {}, {}}, // no pause: cut where the window ends, every piece still short enough
         }) {
        const auto samples = tone_with_pauses(seconds, pauses, rate);
        const PieceLimits limits = whisper_piece_limits(rate);
        const auto pieces = cut_into_pieces(samples, limits);
        std::size_t covered = 0;
        std::vector<double> found;
        for (const auto& piece : pieces) {
            // Comparing addresses, not values, shows that each piece is a view into samples
            // starting exactly where the one before ended, with no gap, overlap or copy. The
            // samples must therefore outlive the pieces.
            EXPECT_EQ(piece.data(), samples.data() + covered) << seconds << " s: the pieces follow each other";
            EXPECT_LE(piece.size(), limits.longest);
            covered += piece.size();
            // The end of the last piece is the end of the recording and not a cut, so it is left
            // out.
            if (covered < samples.size()) found.push_back(double(covered) / rate);
        }
        EXPECT_EQ(covered, samples.size()) << seconds << " s: nothing is lost";
        // Without a pause there is no expected place to compare. Two pieces could cover 60 s only
        // if one lasted at least 30 s, so three or more are required.
        if (cuts.empty()) {
            EXPECT_GE(pieces.size(), 3u) << seconds << " s";
            continue;
        }
        // Asserted and not just expected, because the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(found.size(), cuts.size()) << seconds << " s";
        for (std::size_t i = 0; i < cuts.size(); ++i) EXPECT_NEAR(found[i], cuts[i], 0.3) << seconds << " s, cut " << i;
    }
}

} // namespace
} // namespace corvina::speech
