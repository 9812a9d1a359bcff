#include "engines/classical/tts/speaking_rate.hpp"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "engines/classical/tts/base_voices.hpp"
#include "engines/classical/tts/language_guess.hpp"
#include "engines/classical/tts/voice_profile.hpp"

namespace corvina::speech {
namespace {

constexpr int rate = 16000;

// A voiced tone whose loudness rises and falls `per_second` times a second, as vowels between
// consonants do, with a 0.5 s pause in the middle that is no speaking time.
std::vector<float> syllables_at(double per_second, double speaking_seconds) {
    std::vector<float> samples;
    auto speak = [&](double seconds) {
        for (std::size_t i = 0; i < std::size_t(seconds * rate); ++i) {
            const double t = double(i) / rate;
            const double envelope = 0.05 + 0.95 * std::pow(std::sin(std::numbers::pi * per_second * t), 2.0);
            samples.push_back(float(0.5 * envelope * std::sin(2.0 * std::numbers::pi * 120.0 * t)));
        }
    };
    speak(speaking_seconds / 2);
    samples.resize(samples.size() + rate / 2, 0.0f);
    speak(speaking_seconds / 2);
    return samples;
}

TEST(SpeakingRate, CountsSyllablesPerSecondOfSpeakingAcrossEverydayRates) {
    for (const double per_second : {2.5, 4.0, 5.5, 7.0}) {
        const auto samples = syllables_at(per_second, 4.0);
        const std::vector<float> voiced(samples.size() / 160, 120.0f);
        const auto measured = syllable_rate(samples, rate, voiced);
        ASSERT_TRUE(measured) << per_second;
        EXPECT_NEAR(*measured / per_second, 1.0, 0.15) << per_second;
    }
}

TEST(SpeakingRate, CountsOnlyVoicedNuclei) {
    const auto samples = syllables_at(4.0, 4.0);
    EXPECT_FALSE(syllable_rate(samples, rate, std::vector<float>(samples.size() / 160, 0.0f)));
}

TEST(SpeakingRate, SpeakingTimeLeavesOutSilenceAndPausesButKeepsTheGapsWithinWords) {
    const std::vector<float> silence(rate / 2, 0.0f);
    for (const auto& [pause_seconds, expected_seconds] : {std::pair{0.06, 2.06}, std::pair{0.3, 2.0}}) {
        std::vector<float> samples = silence;
        for (int part = 0; part < 2; ++part) {
            for (int i = 0; i < rate; ++i) samples.push_back(float(0.3 * std::sin(2.0 * std::numbers::pi * 150.0 * i / rate)));
            if (part == 0) samples.resize(samples.size() + std::size_t(pause_seconds * rate), 0.0f);
        }
        samples.insert(samples.end(), silence.begin(), silence.end());
        EXPECT_NEAR(speaking_seconds(samples, rate), expected_seconds, 0.05) << pause_seconds << " s pause";
    }
    EXPECT_EQ(speaking_seconds({}, rate), 0.0);
}

struct Heard {
    float seconds = 0.0f; // length of the whole sentence: the same words, so its rate is the inverse
    float syllable_rate = 0.0f;
    float rate_from_words = 0.0f; // the syllables of the known words over the speaking time
};

Heard hear(const BaseVoice& voice, float duration_stretch) {
    constexpr const char* text = "The birch canoe slid on the smooth planks. Glue the sheet to the dark blue background. "
                                 "It is easy to tell the depth of a well. These days a chicken leg is a rare dish.";
    const auto spoken = speak(voice, english, text, {.pitch_mean_hz = {}, .pitch_stddev_hz = {}, .duration_stretch = duration_stretch});
    EXPECT_TRUE(spoken) << voice_label(voice, english);
    if (!spoken) return {};
    return {float(spoken->samples.size()) / float(spoken->sample_rate),
            analyse_voice(*spoken).value().syllable_rate.value_or(0.0f),
            float(count_syllables(text) / speaking_seconds(spoken->samples, spoken->sample_rate))};
}

// Real synthetic speech of the same words, fast and slow: flite's phones at 0.73 and 1.46 times their
// length, espeak-ng at 240 and 120 words a minute. With the same words the true rates differ in inverse
// proportion to the lengths. Fast speech merges a few nuclei and slow speech splits a few, so the rate
// heard follows the true one only by a power below 1 (about 0.5); the plan's pace, a ratio of two such
// rates, moves the right way by part of the way. The kal16 diphone voice is left out: at fast paces its
// nuclei merge so much that the rate heard hardly moves.
TEST(SpeakingRate, FollowsTheKnownPaceOfSyntheticSpeechInPart) {
    for (const BaseVoice& voice : {flite_voices[0], flite_voices[1], flite_voices[2], espeak_variants[0], espeak_variants[2]}) {
        const Heard fast = hear(voice, 0.73f), slow = hear(voice, 1.46f);
        ASSERT_GT(slow.syllable_rate, 0.0f) << voice_label(voice, english);
        const double power = std::log(fast.syllable_rate / slow.syllable_rate) / std::log(slow.seconds / fast.seconds);
        EXPECT_GE(power, 0.3) << voice_label(voice, english);
        EXPECT_LE(power, 1.3) << voice_label(voice, english);
    }
}

// With the words known, the rate follows flite's pace in full, for every voice the diphone voice included:
// twice the duration stretch, half the rate.
TEST(SpeakingRate, TheSyllablesOfKnownWordsGiveTheTruePaceOfSyntheticSpeech) {
    for (const BaseVoice& voice : flite_voices) {
        const Heard fast = hear(voice, 0.73f), slow = hear(voice, 1.46f);
        ASSERT_GT(slow.rate_from_words, 0.0f) << voice_label(voice, english);
        EXPECT_NEAR(fast.rate_from_words / slow.rate_from_words, 2.0, 0.2) << voice_label(voice, english);
    }
}

TEST(SyllableCount, CountsTheVowelsOfEnglishWordsAsSpoken) {
    for (const auto& [text, syllables] : std::vector<std::pair<std::string_view, int>>{
             {"The birch canoe slid on the smooth planks.", 9},
             {"Don't worry, it's easy!", 6},
             {"Wednesday's weather: everything beautiful", 10},
             {"", 0},
             {"42 % -- ??", 0},
         })
        EXPECT_EQ(count_syllables(text), syllables) << text;
}

} // namespace
} // namespace corvina::speech
