/*
 * Runs the classical synthesizer on real recordings and tool-made references, and judges the
 * speech by measuring it again: median pitch, timbre distance, syllable rate and power above 4
 * kHz. The suite's setup builds the audio files and one synthesizer, which its tests share. A test
 * either calls synthesise() for the whole path, or match() followed by speak_as(), which lets it
 * inspect or alter the plan between the two steps. The checks compare with the reference, with the
 * plan, or with a second output that differs in one respect. The last two tests call the base
 * voices directly, without the fixture.
 */
#include "engines/classical/tts/synthesizer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "audio/audio_decoder.hpp"
#include "audio/resample.hpp"

#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"
#include "engines/classical/tts/language_guess.hpp"
#include "engines/classical/tts/mel_cepstrum.hpp"
#include "engines/classical/tts/pitch_tracker.hpp"
#include "engines/classical/tts/speaking_rate.hpp"
#include "engines/classical/tts/spectral_alignment.hpp"
#include "engines/classical/tts/voice_profile.hpp"

namespace corvina::speech {
namespace {

using testing::TempDir;

// Shared by most of the synthesizer tests, so that outputs compared with each other say the same
// words.
const std::string sentence = "Our garden was full of roses last summer, and the neighbours came by every evening.";

// Brings a fixture to 16 kHz and throws the decoder's detail on failure, so that a broken fixture
// is reported as such and not as a bad match.
MonoAudio decoded(const std::filesystem::path& file) {
    auto audio = decode_audio(testing::read_bytes(file), {.sample_rate = 16000, .max_seconds = 300});
    if (!audio) throw std::runtime_error(audio.error().detail);
    return std::move(*audio);
}

class SynthesizerTest : public ::testing::Test {
protected:
    // Googletest calls this once, before the suite's first test. The directory has to come first
    // because pitched() dereferences it. The files are shared, so a test that needs another one
    // writes it under a name of its own.
    static void SetUpTestSuite() {
        directory = std::make_unique<TempDir>();
        testing::run_tool("espeak-ng -v en-us+f3 -p 75 -w '" + (*directory / "high.wav").string() +
                          "' 'Could you bring the blue umbrella? It looks like rain again this afternoon.'");
        // The read recording (about 82 Hz) moved by sox, formants along with the pitch, as a smaller or
        // larger speaker's would be: from a deep man's to a child's.
        for (int cents : {-200, 700, 1000, 1600, 2100})
            testing::run_tool("sox '" + testing::spoken_recording().string() + "' '" + pitched(cents).string() + "' pitch " +
                              std::to_string(cents));
        // Another reader, lowered to where the diphone voice is asked for a little below its own pitch.
        testing::run_tool("sox '" + (testing::read_speech_directory() / "sense_and_sensibility_01_austen_64kb-0920.wav").string() +
                          "' '" + (*directory / "deep.wav").string() + "' pitch -400");
        // Starts 0.3 s into the recording and keeps 0.6 s of it, a fifth or so of the whole.
        testing::run_tool("sox '" + testing::spoken_recording().string() + "' '" + (*directory / "short.wav").string() +
                          "' trim 0.3 0.6");
        // Repeatable (-R) noise: the same fixture on every run.
        testing::run_tool("sox -R '" + testing::spoken_recording().string() + "' -p synth brownnoise vol 0.15 | sox -R -m '" +
                          testing::spoken_recording().string() + "' - '" + (*directory / "noisy.wav").string() + "'");
        synthesizer = std::make_unique<Synthesizer>();
    }
    // Releases both objects when the suite ends instead of at program exit; resetting the
    // directory also deletes the fixtures in it.
    static void TearDownTestSuite() {
        synthesizer.reset();
        directory.reset();
    }

    // The shift is in cents, 1200 to the octave: from about 82 Hz, 700 gives 82 x 2^(700/1200), or
    // about 123 Hz, 1600 about 207 Hz and 2100 about 276 Hz. Only the shifts listed in
    // SetUpTestSuite exist as files.
    static std::filesystem::path pitched(int cents) { return *directory / ("pitched" + std::to_string(cents) + ".wav"); }

    // Static because googletest makes a new fixture object for each test. State inside the
    // synthesizer therefore carries over from test to test, and a test must compare its counters
    // with an earlier reading, not with zero.
    static std::unique_ptr<TempDir> directory;
    static std::unique_ptr<Synthesizer> synthesizer;
};

std::unique_ptr<TempDir> SynthesizerTest::directory;
std::unique_ptr<Synthesizer> SynthesizerTest::synthesizer;

TEST_F(SynthesizerTest, SpeaksAtTheReferencesPitchWithAMatchedVoice) {
    for (const auto& reference_file : {testing::spoken_recording(), *directory / "high.wav"}) {
        const MonoAudio reference = decoded(reference_file);
        // value() makes a measurable pitch a precondition of the fixture: without one there is
        // nothing to compare the output with.
        const float reference_pitch = median_pitch(reference.samples, reference.sample_rate).value();

        const auto output = synthesizer->synthesise({.text = sentence, .reference = reference, .denoise_reference = true});
        ASSERT_TRUE(output) << output.error().detail;
        EXPECT_NE(output->backend.find("approximate match"), std::string::npos) << output->backend;
        EXPECT_GT(output->audio.seconds(), 2.0) << reference_file;
        const auto output_pitch = median_pitch(output->audio.samples, output->audio.sample_rate);
        ASSERT_TRUE(output_pitch) << reference_file;
        // Up to 220 Hz the voice has to follow the reference within 10%: for 82 Hz, between 73.8
        // and 90.2 Hz. Above that, the expected pitch is a range and not a ratio.
        if (reference_pitch <= 220.0f) {
            EXPECT_NEAR(*output_pitch / reference_pitch, 1.0, 0.10) << reference_file << ": " << output->backend;
        } else { // spoken lower, where synthetic speech stays clear
            EXPECT_GE(*output_pitch, 200.0f) << reference_file << ": " << output->backend;
            EXPECT_LE(*output_pitch, reference_pitch) << reference_file << ": " << output->backend;
        }
    }
}

TEST_F(SynthesizerTest, MatchedVoiceIsCloserToTheReferenceThanTheDefaultVoice) {
    const MonoAudio reference = decoded(testing::spoken_recording());
    // Denoising is off, so the synthesizer is given the same untreated samples that
    // analyse_voice() measures as the target below.
    const auto output = synthesizer->synthesise({.text = sentence, .reference = reference, .denoise_reference = false});
    ASSERT_TRUE(output) << output.error().detail;
    const VoiceProfile target = analyse_voice(reference).value();
    const float matched = cepstral_distance(analyse_voice(output->audio).value().timbre, target.timbre);
    // The default voice says the same sentence, so a difference in distance comes from the voice
    // and not from the words.
    const float unmatched =
        cepstral_distance(analyse_voice(speak(default_voice, english, sentence).value()).value().timbre, target.timbre);
    EXPECT_LT(matched, unmatched) << output->backend;
}

// Signed distance between two positive pitches: 164 Hz from 82 Hz is +12, and 82 Hz from 164 Hz is
// -12. Callers that check a limit take the absolute value.
float semitones(float to_hz, float from_hz) { return 12.0f * std::log2(to_hz / from_hz); }

TEST_F(SynthesizerTest, TheEqualiserBringsTheVoiceCloserToTheReferenceThanItsPlanAlone) {
    // High references, where the base voice's pitch is bent furthest and its envelope then differs most.
    for (const auto& file : {pitched(1600), *directory / "high.wav"}) {
        const MonoAudio reference = decoded(file);
        const auto matched = synthesizer->match(reference, true);
        ASSERT_TRUE(matched) << matched.error().detail;
        // With an empty envelope the two voices compared below would be identical, and the
        // comparison would say nothing about the equaliser.
        ASSERT_FALSE(matched->english.envelope.empty()) << file;
        // A copy of the same match with just the English envelope removed: voice, pitch and pace
        // stay as planned, so the equaliser alone accounts for the difference.
        ReferenceVoice unequalised = *matched;
        unequalised.english.envelope.clear();
        const Cepstrum target = analyse_voice(reference).value().timbre;
        auto distance_of = [&](const ReferenceVoice& voice) {
            const auto output = synthesizer->speak_as(sentence, &voice);
            EXPECT_TRUE(output) << output.error().detail;
            return cepstral_distance(analyse_voice(output->audio).value().timbre, target);
        };
        const float equalised = distance_of(*matched), plan_alone = distance_of(unequalised);
        // Asks for a clear gain and not just a smaller number: if the plan alone is at distance
        // 10, the equalised voice has to come in under 8.
        EXPECT_LT(equalised, 0.8f * plan_alone) << file << ": " << equalised << " against " << plan_alone;
    }
}

TEST_F(SynthesizerTest, EverySentenceOfOneReferenceComesOutInOneVoice) {
    const MonoAudio reference = decoded(pitched(700));
    std::vector<std::string> backends;
    std::vector<float> pitches;
    for (const std::string& text : {std::string("Good morning."), sentence,
                                    std::string("Twenty two apples fell from the old tree near the river bank.")}) {
        // Matched afresh each time: the choice must not depend on the text.
        const auto output = synthesizer->synthesise({.text = text, .reference = reference, .denoise_reference = true});
        ASSERT_TRUE(output) << output.error().detail;
        backends.push_back(output->backend);
        // Speech without a measurable pitch counts as 0 Hz. The ratio below then becomes infinite,
        // or NaN if all three are 0, and the check fails in both cases.
        pitches.push_back(median_pitch(output->audio.samples, output->audio.sample_rate).value_or(0.0f));
    }
    // The backend text names the voice and carries figures such as formant scale and pace, so
    // equal texts mean that the three separate matches settled on the same choices.
    EXPECT_EQ(backends[0], backends[1]);
    EXPECT_EQ(backends[1], backends[2]);
    // Highest over lowest: 120 Hz and 129 Hz pass, 120 Hz and 130 Hz do not. The limit is about
    // 1.3 semitones.
    EXPECT_LE(*std::max_element(pitches.begin(), pitches.end()) / *std::min_element(pitches.begin(), pitches.end()), 1.08f)
        << pitches[0] << " " << pitches[1] << " " << pitches[2];
}

TEST_F(SynthesizerTest, EverySentenceLandsOnThePlannedPitchWhateverTheEngineMakesOfIt) {
    // The diphone voice answers a pitch target differently from sentence to sentence, most of all far
    // below its own pitch; each sentence is measured and brought to the plan.
    const std::vector<std::string> texts{sentence, "He wrote a short letter to his mother and put it in the mail before lunch.",
                                         "We bought fresh bread, cheese and apples at the market on the corner of the street.",
                                         "The train was late again, so the office meeting started twenty minutes after ten."};
    for (const auto& file : {*directory / "deep.wav", pitched(700)}) {
        // Matched once per reference and reused for the four texts, unlike in the test before:
        // here the plan is fixed, and what varies is how the engine carries it out.
        const auto matched = synthesizer->match(decoded(file), true);
        ASSERT_TRUE(matched) << matched.error().detail;
        std::vector<float> pitches;
        for (const std::string& text : texts) {
            const auto output = synthesizer->speak_as(text, &*matched);
            ASSERT_TRUE(output) << output.error().detail;
            const auto output_pitch = median_pitch(output->audio.samples, output->audio.sample_rate);
            ASSERT_TRUE(output_pitch) << file;
            // Measured against the planned pitch and not the reference's, so this checks the
            // correction of each sentence apart from the choice of the plan.
            EXPECT_NEAR(*output_pitch / matched->english.pitch_hz, 1.0f, 0.05f) << file << ": " << text << " in " << output->backend;
            pitches.push_back(*output_pitch);
        }
        // Stricter than the check against the plan: sentences at 0.95 and 1.05 of the plan would
        // both pass that one, yet differ by a factor of 1.105 and fail here.
        EXPECT_LE(*std::max_element(pitches.begin(), pitches.end()) / *std::min_element(pitches.begin(), pitches.end()), 1.08f)
            << file << ": " << pitches[0] << " " << pitches[1] << " " << pitches[2] << " " << pitches[3];
    }
}

TEST_F(SynthesizerTest, ThePitchMovesAboutAsMuchAsTheReferencesDoes) {
    // Female and child-like references, spoken by the statistical female voice, which makes less than half
    // of the movement asked for heard (the voices that move their pitch as speech does keep their own
    // intonation); near the top of the clear range the plan asks for little movement. How much one sentence
    // moves depends on its words, so the middle of three is compared.
    for (const auto& file : {pitched(1000), pitched(1600)}) {
        const MonoAudio reference = decoded(file);
        const auto matched = synthesizer->match(reference, true);
        ASSERT_TRUE(matched) << matched.error().detail;
        // The spread is optional in a plan; without it the division further down has no planned
        // value to compare with.
        ASSERT_TRUE(matched->english.pitch_spread) << file;
        std::vector<float> spreads;
        for (const std::string& text : {sentence, std::string("He wrote a short letter to his mother and put it in the mail before lunch."),
                                        std::string("The train was late again, so the office meeting started twenty minutes after ten.")}) {
            const auto output = synthesizer->speak_as(text, &*matched);
            ASSERT_TRUE(output) << output.error().detail;
            const auto low = resample(output->audio, 8000).value();
            // A sentence with no measurable spread counts as 0 and sorts to the front. One such
            // sentence still leaves a measured value in the middle; two make the ratio 0, which
            // fails the lower limit.
            spreads.push_back(spread_of_voiced(track_pitch(low.samples, low.sample_rate)).value_or(0.0f));
        }
        // Sorting puts the median of the three sentences at index 1.
        std::sort(spreads.begin(), spreads.end());
        // Within a factor of 1.6 either way: the voice's own movement, not asked for more, stays near 0.4.
        const float ratio = spreads[1] / *matched->english.pitch_spread;
        // The two limits are reciprocal, so too little and too much movement are treated alike: a
        // planned spread of 2.0 accepts a heard one between 1.25 and 3.2.
        EXPECT_GT(ratio, 1.0f / 1.6f) << file << ": " << spreads[1] << " heard, " << *matched->english.pitch_spread << " planned";
        EXPECT_LT(ratio, 1.6f) << file << ": " << spreads[1] << " heard, " << *matched->english.pitch_spread << " planned";
    }
}

TEST_F(SynthesizerTest, VoicesThatTakeAPitchTargetNeedNoStretcherPassAndStillReachThePlannedPitch) {
    // Two low voices, both given the diphone voice, one a little below its own pitch: the engine sets pitch and pace,
    // and playback closes what it misses.
    for (const auto& file : {testing::spoken_recording(), *directory / "deep.wav"}) {
        const auto matched = synthesizer->match(decoded(file), true);
        ASSERT_TRUE(matched) << matched.error().detail;
        // The rest of the test holds for voices that take a pitch target, so a change in voice
        // choice stops here with the name of the voice chosen instead.
        ASSERT_TRUE(matched->english.voice.takes_pitch_target) << voice_label(matched->english.voice, english) << " for " << file;
        // Read after match(), so that passes made while matching are not counted, and kept as a
        // starting value because the shared synthesizer's count includes the work of earlier
        // tests.
        const std::size_t passes_before = synthesizer->stretcher_passes();
        for (const std::string& text : {sentence, std::string("The children played in the park until the rain started.")}) {
            const auto output = synthesizer->speak_as(text, &*matched);
            ASSERT_TRUE(output) << output.error().detail;
            const auto output_pitch = median_pitch(output->audio.samples, output->audio.sample_rate);
            ASSERT_TRUE(output_pitch) << file;
            // Checked along with the pass count: avoiding the stretcher is worth nothing if the
            // sentence misses its pitch.
            EXPECT_NEAR(*output_pitch / matched->english.pitch_hz, 1.0f, 0.06f) << file << ": " << output->backend;
        }
        EXPECT_EQ(synthesizer->stretcher_passes(), passes_before) << file << ": " << matched->english.pitch_hz << " Hz planned";
    }
}

TEST_F(SynthesizerTest, NoVoiceIsBentFarWhateverThePitchOfTheReference) {
    // The default bounds; the shared synthesizer is likewise constructed without bounds of its
    // own. A fixture built with other bounds would need the same ones here.
    const PlanBounds bounds;
    for (const auto& file : {pitched(-200), testing::spoken_recording(), pitched(700), pitched(1600), pitched(2100),
                             *directory / "high.wav"}) {
        const MonoAudio reference = decoded(file);
        const float reference_hz = median_pitch(reference.samples, reference.sample_rate).value();
        const auto matched = synthesizer->match(reference, true);
        ASSERT_TRUE(matched) << matched.error().detail;
        // One match yields a plan for English and one for other languages, and the limits have to
        // hold in both, even though the pitch checks below look at English alone.
        for (const VoicePlan& plan : {matched->english, matched->other_languages}) {
            EXPECT_LE(std::abs(semitones(plan.pitch_hz, plan.base_pitch_hz)), bounds.largest_pitch_shift_semitones) << file;
            // The floor comes from the range for high voices and the ceiling from the range for
            // low ones, so the check needs no knowledge of which range a plan was made with.
            EXPECT_GE(plan.formant_scale, bounds.high_voice_formants.lowest) << file;
            EXPECT_LE(plan.formant_scale, bounds.low_voice_formants.highest) << file;
            // The pace limits belong to the chosen voice and not to the bounds, so they may differ
            // between the two plans.
            EXPECT_GE(plan.duration_stretch, plan.voice.pace.lowest_stretch) << file;
            EXPECT_LE(plan.duration_stretch, plan.voice.pace.highest_stretch) << file;
        }
        const VoicePlan& plan = matched->english;
        // Uses the measured pitch, not the file's name: a shift of 2100 cents lands near 276 Hz
        // and takes this branch, while 1600 cents, near 207 Hz, falls under the 10% rule.
        if (reference_hz > 220.0f) {
            EXPECT_EQ(plan.voice.name, "slt") << file << ": a high reference starts from the female voice";
            EXPECT_GE(plan.pitch_hz, 200.0f) << file;
            EXPECT_LE(plan.pitch_hz, reference_hz) << file;
        } else {
            EXPECT_NEAR(plan.pitch_hz / reference_hz, 1.0f, 0.10f) << file;
        }
    }
}

TEST_F(SynthesizerTest, TheBoundsItIsGivenHoldInEveryPlanAndSentence) {
    // Narrower than the defaults on every side a child-like reference pushes against.
    PlanBounds narrow;
    // Two semitones are a factor of about 1.122, so a base voice at 160 Hz may be planned no
    // higher than about 180 Hz, which is already below the pitch ceiling that follows.
    narrow.largest_pitch_shift_semitones = 2.0f;
    // Below the reference's own pitch of roughly 207 Hz, so a plan that simply followed the
    // reference would break it.
    narrow.highest_pitch_hz = 190.0f;
    // A synthesizer of its own, because the bounds are given at construction and the shared one
    // has to keep the defaults for the other tests.
    Synthesizer narrowed(narrow);
    const auto matched = narrowed.match(decoded(pitched(1600)), true);
    ASSERT_TRUE(matched) << matched.error().detail;
    for (const VoicePlan& plan : {matched->english, matched->other_languages}) {
        EXPECT_LE(plan.pitch_hz, narrow.highest_pitch_hz) << voice_label(plan.voice, english);
        // The slack of a thousandth of a semitone is for float rounding, since a plan that sits
        // exactly on the limit goes through a division and a logarithm here.
        EXPECT_LE(std::abs(semitones(plan.pitch_hz, plan.base_pitch_hz)), narrow.largest_pitch_shift_semitones + 1e-3f)
            << voice_label(plan.voice, english);
    }
    const auto output = narrowed.speak_as(sentence, &*matched);
    ASSERT_TRUE(output) << output.error().detail;
    const auto output_pitch = median_pitch(output->audio.samples, output->audio.sample_rate);
    ASSERT_TRUE(output_pitch);
    // The sentence is held to the plan within 6%, not to the ceiling itself: with a plan at 190
    // Hz, a measured 201 Hz still passes.
    EXPECT_NEAR(*output_pitch / matched->english.pitch_hz, 1.0f, 0.06f) << output->backend;
}

// The share of the audio's power above 4 kHz, in dB: where a muffled voice loses its consonants.
double high_band_share_db(const MonoAudio& audio) {
    const auto at_16k = resample(audio, SpectralFrames::sample_rate).value();
    // One flag for each 160 samples, or 10 ms at 16 kHz, and every flag is true: unvoiced
    // consonants, which carry much of the power up there, have to be counted too.
    const auto frames = voiced_frames(at_16k.samples, std::vector<bool>(at_16k.samples.size() / 160, true)).value();
    double high = 0.0, all = 0.0;
    for (std::size_t i = 0; i < frames.power.size(); ++i) {
        // The frames lie one after another in a flat array, so the remainder gives the bin within
        // a frame. Bin 0 is 0 Hz and the last bin is half the sample rate; with 513 bins at 16
        // kHz, for example, bin 256 would be 4000 Hz.
        const double hz = double(i % SpectralFrames::bin_count) * SpectralFrames::sample_rate / (2.0 * (SpectralFrames::bin_count - 1));
        all += frames.power[i];
        if (hz >= 4000.0) high += frames.power[i];
    }
    // The band is part of the total, so the result is at most 0 dB; a tenth of the power gives -10
    // dB.
    return 10.0 * std::log10(high / all);
}

TEST_F(SynthesizerTest, ATelephoneBandReferenceMufflesNothing) {
    // The same man over an 8 kHz line: his voice has no highs there, but that is the line, not the voice,
    // and the voice that speaks for him is no duller than for his wideband recording.
    const auto telephone = *directory / "telephone.wav";
    // An 8 kHz file holds nothing above 4 kHz, and decoded() raising it to 16 kHz does not bring
    // that band back. This is why the share is measured from 4 kHz up.
    testing::run_tool("sox '" + testing::spoken_recording().string() + "' -r 8000 '" + telephone.string() + "'");
    const auto wide = synthesizer->synthesise({.text = sentence, .reference = decoded(testing::spoken_recording()), .denoise_reference = true});
    const auto narrow = synthesizer->synthesise({.text = sentence, .reference = decoded(telephone), .denoise_reference = true});
    ASSERT_TRUE(wide && narrow);
    const double wide_db = high_band_share_db(wide->audio), narrow_db = high_band_share_db(narrow->audio);
    // A one-sided check: with -20 dB from the wideband reference, the telephone one has to give
    // more than -21 dB, and a brighter result passes.
    EXPECT_GT(narrow_db, wide_db - 1.0) << "above 4 kHz: " << narrow_db << " dB from the telephone reference, " << wide_db
                                         << " dB from the wideband one; " << narrow->backend;
}

TEST_F(SynthesizerTest, ShortAndNoisyReferencesAreMarkedUncertainAndMatchedConservatively) {
    // Noise can also leave too few voiced frames, so either reason may mark the noisy one.
    for (const auto& [file, reason] : {std::pair{*directory / "short.wav", "uncertain estimate: short reference"},
                                       std::pair{*directory / "noisy.wav", "uncertain estimate: "}}) {
        const auto output = synthesizer->synthesise({.text = sentence, .reference = decoded(file), .denoise_reference = true});
        ASSERT_TRUE(output) << file << ": " << output.error().detail;
        EXPECT_NE(output->backend.find(reason), std::string::npos) << output->backend;
        // Conservative means that formants and pace stay at the voice's own values; the pitch is
        // still followed, as checked below.
        EXPECT_NE(output->backend.find("formants x1.00, pace x1.00"), std::string::npos) << output->backend;
        const auto output_pitch = median_pitch(output->audio.samples, output->audio.sample_rate);
        ASSERT_TRUE(output_pitch);
        // Compared with the pitch of the full, clean recording that both files were made from,
        // because a measurement of the short or noisy file would itself be doubtful. The 15%
        // allows about 70 to 94 Hz.
        EXPECT_NEAR(*output_pitch / 82.0f, 1.0f, 0.15f) << file << ": " << output->backend;
    }
}

TEST_F(SynthesizerTest, TheWordsOfTheReferenceGiveItsPaceWhenTheyFitItsSound) {
    // A man speaking slowly, then quickly; told what he says, the voice speaks at his pace.
    const std::string words = "We walked along the river after dinner and talked about the garden and the old house.";
    for (const int words_per_minute : {140, 190}) {
        const auto file = *directory / ("paced" + std::to_string(words_per_minute) + ".wav");
        testing::run_tool("espeak-ng -v en-us+m3 -p 40 -s " + std::to_string(words_per_minute) + " -w '" + file.string() + "' '" + words + "'");
        const MonoAudio reference = decoded(file);
        // Syllables per second of speaking. The output's rate is computed with the same two
        // functions, so reference and output are judged by one measure.
        const double reference_rate = count_syllables(words) / speaking_seconds(reference.samples, reference.sample_rate);
        const auto matched = synthesizer->match(reference, false, words);
        ASSERT_TRUE(matched) << matched.error().detail;
        // Speaks a different text from the reference's words, so the pace has to come from the
        // plan and not from a repeated reading.
        const auto output = synthesizer->speak_as(sentence, &*matched);
        ASSERT_TRUE(output) << output.error().detail;
        const double output_rate = count_syllables(sentence) / speaking_seconds(output->audio.samples, output->audio.sample_rate);
        // For a reference at 4 syllables a second, the output may lie between 3.4 and 4.6.
        EXPECT_NEAR(output_rate / reference_rate, 1.0, 0.15) << words_per_minute << " words a minute: " << output->backend;

        // A recogniser's bad guess, with half the syllables, does not fit the sound and is left out.
        const auto misheard = synthesizer->match(reference, false, "oil shock the on the brand new is because");
        const auto unheard = synthesizer->match(reference, false);
        ASSERT_TRUE(misheard && unheard);
        // Exact equality is intended: once the words are rejected, the stretch has to be the one
        // found without words, not merely one close to it.
        EXPECT_EQ(misheard->english.duration_stretch, unheard->english.duration_stretch) << words_per_minute;
    }
}

TEST_F(SynthesizerTest, TheReferencesWordsTeachItsSoundsWhenTheyFitAndTheOverallEnvelopeHoldsOtherwise) {
    const std::string words = "We walked along the river after dinner and talked about the garden and the old house.";
    const auto file = *directory / "taught.wav";
    testing::run_tool("espeak-ng -v en-us+f2 -p 60 -w '" + file.string() + "' '" + words + "'");
    const MonoAudio reference = decoded(file);
    // One set of words offered for the same recording, whether the match should learn from it, and
    // the reason the plan has to give when it does not.
    struct Case {
        const char* what;
        std::string words;
        bool taught;
        const char* fallback;
    };
    for (const auto& [what, heard, taught, fallback] :
         {Case{"its words", words, true, ""},
          Case{"a recogniser's bad guess", "oil shock the on the brand new is because of two", false, "the words do not fit the sound"},
          Case{"no words", "", false, "no words to learn from"}}) {
        const auto matched = synthesizer->match(reference, false, heard);
        ASSERT_TRUE(matched) << what << ": " << matched.error().detail;
        EXPECT_EQ(matched->english.conversion.has_value(), taught) << what << ": " << matched->english.conversion_fallback;
        EXPECT_EQ(matched->english.conversion_fallback, fallback) << what;
        // The other languages' plan is checked as well because its voice has to read the
        // reference's words separately, and could fail where the English one succeeds.
        EXPECT_EQ(matched->other_languages.conversion.has_value(), taught)
            << what << ": both voices read the words: " << matched->other_languages.conversion_fallback;
        const auto output = synthesizer->speak_as(sentence, &*matched);
        ASSERT_TRUE(output) << what << ": " << output.error().detail;
        // Comparing two truth values checks both directions: the phrase has to be there when the
        // voice was taught, and must be missing when it was not.
        EXPECT_EQ(output->backend.find("envelope per sound") != std::string::npos, taught) << what << ": " << output->backend;
        if (*fallback) {
            EXPECT_NE(output->backend.find(fallback), std::string::npos) << what << ": " << output->backend;
        }
    }
    // A noisy reference is not taught, whatever its words: the overall envelope, halved, holds.
    const auto noisy = synthesizer->match(decoded(*directory / "noisy.wav"), true, words);
    ASSERT_TRUE(noisy) << noisy.error().detail;
    // The words are the true ones for a different recording, but the reason expected below is the
    // uncertain estimate and not a misfit, so the noise has to be what decides.
    EXPECT_FALSE(noisy->english.conversion);
    EXPECT_EQ(noisy->english.conversion_fallback, "uncertain estimate");
}

TEST_F(SynthesizerTest, SpeechTaughtByTheReferencesWordsIsCloserToItThanTheOverallEnvelopeAlone) {
    const std::string words = "We walked along the river after dinner and talked about the garden and the old house.";
    const auto file = *directory / "taught-distance.wav";
    testing::run_tool("espeak-ng -v en-us+f4 -p 55 -w '" + file.string() + "' '" + words + "'");
    const MonoAudio reference = decoded(file);
    // The two matches differ in the words alone: same recording, and no denoising in either.
    const auto taught = synthesizer->match(reference, false, words);
    const auto untaught = synthesizer->match(reference, false);
    ASSERT_TRUE(taught && untaught);
    // If the words were not learned, both voices would use the overall envelope and the comparison
    // would test nothing; the message gives the reason.
    ASSERT_TRUE(taught->english.conversion) << taught->english.conversion_fallback;
    // Read back: the voice saying the reference's own words, aligned to it.
    auto distance_of = [&](const ReferenceVoice& voice) {
        const auto reading = synthesizer->speak_as(words, &voice);
        EXPECT_TRUE(reading) << reading.error().detail;
        const auto heard = analyse_voice(reference).value(), said = analyse_voice(reading->audio).value();
        // Two readings of the same words differ in timing, so the frames are aligned before they
        // are compared. Unlike the overall timbre used in other tests, this shows whether the
        // individual sounds came closer.
        return align_frames(frame_cepstra(heard.frames), frame_cepstra(said.frames), 0.3f).mean_distance;
    };
    const float with_sounds = distance_of(*taught), overall = distance_of(*untaught);
    EXPECT_LT(with_sounds, 0.95f * overall) << with_sounds << " against " << overall;
}

TEST_F(SynthesizerTest, WithoutAReferenceTheDefaultVoiceSpeaksUnmatched) {
    const auto output = synthesizer->synthesise({.text = "Good morning.", .reference = std::nullopt, .denoise_reference = false});
    ASSERT_TRUE(output) << output.error().detail;
    // Compares the whole text, so a changed default voice or a changed wording shows up here.
    EXPECT_EQ(output->backend, "flite-slt (no reference, unmatched)");
    EXPECT_GT(output->audio.seconds(), 0.3);
}

TEST_F(SynthesizerTest, TextInAnotherLanguageIsSpokenByEspeakNg) {
    const auto output = synthesizer->synthesise(
        {.text = "Der Hund läuft über die Straße und ich sehe ihn nicht.", .reference = decoded(testing::spoken_recording()),
         .denoise_reference = false});
    ASSERT_TRUE(output) << output.error().detail;
    // rfind() from position 0 can match at the start alone, so this is a prefix test, and whatever
    // follows the language is left open.
    EXPECT_EQ(output->backend.rfind("espeak-de", 0), 0u) << output->backend;
}

TEST_F(SynthesizerTest, RefusesAReferenceWithoutVoicedSpeech) {
    // Two seconds of digital silence: 32000 samples at 16 kHz.
    const auto output = synthesizer->synthesise(
        {.text = sentence, .reference = MonoAudio{.samples = std::vector<float>(32000, 0.0f), .sample_rate = 16000},
         .denoise_reference = false});
    ASSERT_FALSE(output);
    // The caller's reference is at fault, so the error names a bad field; the engine failures
    // tested below are Internal instead.
    EXPECT_EQ(output.error().kind, ErrorKind::InvalidField);
}

TEST(BaseVoices, AnEngineThatCannotSpeakSaysWhichAndWhy) {
    struct Case {
        BaseVoice voice;
        std::string_view language;
        std::string detail;
    };
    // The first case pairs a valid language with an unknown voice name, and the second asks
    // espeak-ng for an unknown language, so each detail has to name the part that was wrong.
    const std::vector<Case> cases{
        {{SpeechEngine::Flite, "nosuch", false, {}}, english, "flite has no voice nosuch"},
        {{SpeechEngine::Espeak, "", false, {}}, "zz-nosuch", "espeak-ng has no voice zz-nosuch"},
    };
    for (const auto& [voice, language, detail] : cases) {
        const auto speech = speak(voice, language, "Hello.");
        ASSERT_FALSE(speech) << detail;
        EXPECT_EQ(speech.error().kind, ErrorKind::Internal);
        EXPECT_EQ(speech.error().detail, detail);
    }
}

TEST(BaseVoices, OneTextInOneStyleAlwaysGivesTheSameAudioFromFlite) {
    const auto first = speak(default_voice, english, sentence);
    ASSERT_TRUE(first) << first.error().detail;
    // Other users of rand(): this thread, and espeak-ng speaking in another one at the same time.
    for (int i = 0; i < 1000; ++i) std::rand();
    // Speaks at the same time as the second call below, so that interference between the two
    // engines would show in the samples; its own result is discarded.
    std::thread other([] { (void)speak(espeak_variants[0], english, sentence); });
    const auto second = speak(default_voice, english, sentence);
    // Joined before the assertion: a failed ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the whole program.
    other.join();
    ASSERT_TRUE(second) << second.error().detail;
    // Sample for sample, with no tolerance: a single differing value means that something outside
    // the text and style reached the audio.
    EXPECT_EQ(first->samples, second->samples);
}

} // namespace
} // namespace corvina::speech
