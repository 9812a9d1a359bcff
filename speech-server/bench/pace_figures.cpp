// How far each English base voice can be slowed down or sped up before the recogniser suffers: the word
// error rate of every flite voice on the everyday sentences at a range of paces, and the speaking rate
// (the sentence's syllables over its speaking time) at each pace against the voice's own (what the plan's pace is meant to move). espeak-ng speaks
// English too poorly for the recogniser (about 75 % WER at any pace) to tell anything from it.
#include <algorithm>
#include <array>
#include <cstdio>

#include "engines/classical/asr/recognizer.hpp"
#include "audio/resample.hpp"
#include "figures.hpp"
#include "engines/classical/tts/base_voices.hpp"
#include "engines/classical/tts/language_guess.hpp"
#include "engines/classical/tts/speaking_rate.hpp"

namespace corvina::speech::bench {
namespace {

// Duration stretches (above 1 slower), from the fastest to the slowest.
constexpr std::array stretches{0.80f, 0.90f, 1.00f, 1.12f, 1.25f, 1.40f};

struct Heard {
    double word_error_rate = 0.0;
    double syllable_rate = 0.0; // median over the sentences
};

Heard hear_voice(Recognizer& recognizer, const BaseVoice& voice, float stretch) {
    std::size_t errors = 0, words = 0;
    std::vector<double> rates;
    for (const auto& sentence : everyday_sentences) {
        const auto spoken = speak(voice, english, sentence, {.pitch_mean_hz = {}, .pitch_stddev_hz = {}, .duration_stretch = stretch});
        if (!spoken) throw std::runtime_error(voice_label(voice, english) + ": " + spoken.error().detail);
        const MonoAudio audio = resample(*spoken, Recognizer::sample_rate).value();
        auto text = recognizer.transcribe(audio.samples);
        if (!text) throw std::runtime_error("recognition failed: " + text.error().detail);
        errors += word_errors(scored_words(sentence), *text);
        words += word_count(scored_words(sentence));
        rates.push_back(count_syllables(sentence) / speaking_seconds(audio.samples, audio.sample_rate));
    }
    return {double(errors) / double(words), median(rates)};
}

} // namespace

nlohmann::json measure_pace(const std::string& only) {
    auto loaded = Recognizer::load({});
    if (!loaded) throw std::runtime_error("recognition model: " + loaded.error());
    Recognizer& recognizer = **loaded;

    std::fprintf(stderr, "pace (%zu sentences per voice and stretch): WER %% / heard rate against the voice's own\n",
                 everyday_sentences.size());
    std::fprintf(stderr, "  %-18s", "voice \\ stretch");
    for (const float stretch : stretches) std::fprintf(stderr, "   x%.2f      ", stretch);
    std::fprintf(stderr, "\n");
    nlohmann::json figures = nlohmann::json::array();
    for (const BaseVoice& voice : flite_voices) {
        const std::string label = voice_label(voice, english);
        if (label.find(only) == std::string::npos) continue;
        std::vector<Heard> heard;
        for (const float stretch : stretches) heard.push_back(hear_voice(recognizer, voice, stretch));
        const double own_rate = heard[std::size_t(std::find(stretches.begin(), stretches.end(), 1.0f) - stretches.begin())].syllable_rate;
        std::fprintf(stderr, "  %-18s", label.c_str());
        nlohmann::json paces = nlohmann::json::array();
        for (std::size_t i = 0; i < stretches.size(); ++i) {
            const double rate_ratio = own_rate > 0 ? heard[i].syllable_rate / own_rate : 0.0;
            std::fprintf(stderr, " %5.1f%% /%5.2f ", 100 * heard[i].word_error_rate, rate_ratio);
            paces.push_back({{"duration_stretch", stretches[i]}, {"word_error_rate", heard[i].word_error_rate},
                             {"syllable_rate", heard[i].syllable_rate}, {"rate_ratio", rate_ratio}});
        }
        std::fprintf(stderr, "\n");
        figures.push_back({{"voice", label}, {"paces", paces}});
    }
    return {{"voices", figures}};
}

} // namespace corvina::speech::bench
