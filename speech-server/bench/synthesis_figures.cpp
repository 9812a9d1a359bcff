// Matched synthesis, per reference: intelligibility (the recogniser's word error rate against the default
// voice's), the stability and accuracy of the output pitch (against Praat's reading for a real person, with
// the tracker's own reading beside it), speaking rate (syllables of the known words per second of speaking;
// for a real person, of the words the recogniser heard) and pitch movement against the reference's, timbre
// distance over the band the reference carries against the default voice's, CPU per sentence and the
// saving of a repeated reference.
// Every figure is printed for the tuning and the held-out references separately.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "engines/classical/asr/recognizer.hpp"
#include "audio/audio_decoder.hpp"
#include "audio/resample.hpp"
#include "figures.hpp"
#include "engines/classical/classical_speech_service.hpp"
#include "test_references.hpp"
#include "engines/classical/tts/base_voices.hpp"
#include "engines/classical/tts/language_guess.hpp"
#include "engines/classical/tts/mel_cepstrum.hpp"
#include "engines/classical/tts/speaking_rate.hpp"
#include "engines/classical/tts/voice_profile.hpp"

namespace corvina::speech::bench {
namespace {

constexpr double wer_margin = 0.05;         // output may be this much less intelligible than the default voice
constexpr double stability_goal = 0.08;     // sentence medians within 8 % of each other
constexpr double pitch_goal = 0.10;         // within 10 % of the reference's, up to ...
constexpr double exact_pitch_up_to_hz = 220.0;
constexpr double lowest_high_output_hz = 200.0; // ... and above that between 200 Hz and the reference's
constexpr double rate_goal = 0.15;
constexpr double repeat_saving_goal = 0.30;
constexpr double cpu_goal_seconds = 1.0;

MonoAudio decoded(const std::vector<std::uint8_t>& bytes) {
    auto audio = decode_audio(bytes, {.sample_rate = Recognizer::sample_rate, .max_seconds = 300});
    if (!audio) throw std::runtime_error(audio.error().detail);
    return std::move(*audio);
}

struct Heard {
    std::size_t errors = 0;
    VoiceProfile profile;
};

Heard listen(Recognizer& recognizer, const MonoAudio& audio, const std::string& sentence) {
    auto text = recognizer.transcribe(audio.samples);
    if (!text) throw std::runtime_error("recognition failed: " + text.error().detail);
    return {word_errors(scored_words(sentence), *text), analyse_voice(audio).value()};
}

double ratio_error(double value, double target) { return target > 0 ? value / target - 1.0 : 0.0; }

double largest_magnitude(const std::vector<double>& values) {
    double largest = 0.0;
    for (double value : values) largest = std::max(largest, std::abs(value));
    return largest;
}

bool pitch_goal_met(double output_hz, double reference_hz) {
    if (reference_hz <= exact_pitch_up_to_hz) return std::abs(ratio_error(output_hz, reference_hz)) <= pitch_goal;
    return output_hz >= lowest_high_output_hz && output_hz <= reference_hz;
}

struct SetSummary {
    std::size_t references = 0, all_goals_met = 0;
    std::vector<double> wer_over_default, stability, pitch_error, rate_error, repeat_saving, cpu;
};

} // namespace

nlohmann::json measure_synthesis(const std::filesystem::path& work_dir, const std::string& only) {
    auto loaded = Recognizer::load({});
    if (!loaded) throw std::runtime_error("recognition model: " + loaded.error());
    Recognizer& recognizer = **loaded;
    ClassicalSpeechService service(nullptr);
    // The same engines without the cache of matched references: what every request would cost without it.
    ClassicalSpeechService uncached(nullptr, {.entries = 0, .key_bytes = 0});
    // As the page asks: with the reference's words as the recogniser heard them.
    auto request_for = [](const std::string& text, const std::vector<std::uint8_t>& reference, const std::string& words) {
        return SpeechRequest{.text = text, .reference = reference, .reference_text = words, .normalize_text = true,
                             .denoise_reference = true};
    };
    auto references = make_test_references(work_dir);
    std::erase_if(references, [&](const TestReference& reference) { return reference.name.find(only) == std::string::npos; });
    if (references.empty()) throw std::runtime_error("no reference's name holds " + only);

    // The default voice on the same sentences: the bar for intelligibility and timbre.
    std::size_t default_errors = 0, words = 0;
    std::vector<VoiceProfile> default_profiles;
    for (const auto& sentence : everyday_sentences) {
        const MonoAudio spoken = speak(default_voice, english, sentence).value();
        Heard heard = listen(recognizer, resample(spoken, Recognizer::sample_rate).value(), sentence);
        default_errors += heard.errors;
        words += word_count(scored_words(sentence));
        default_profiles.push_back(std::move(heard.profile));
    }
    const double default_wer = double(default_errors) / double(words);

    // The base voices are analysed once, in the background as the server starts; a first matched
    // request waits for that, so it is made before anything is timed.
    const auto warm_up = request_for("Hello.", read_file(read_speech_directory / "sense_and_sensibility_01_austen_64kb-0930.wav"), "");
    double started = thread_cpu_seconds();
    if (!service.synthesise(warm_up) || !uncached.synthesise(warm_up)) throw std::runtime_error("warm-up synthesis failed");
    const double warm_up_cpu = thread_cpu_seconds() - started;
    // CPU of a request, as the median of a few runs: one run alone is at the mercy of the machine's load.
    auto request_cpu = [&](ClassicalSpeechService& server, const SpeechRequest& request) {
        std::vector<double> runs;
        for (int run = 0; run < 3; ++run) {
            const double start = thread_cpu_seconds();
            if (!server.synthesise(request)) throw std::runtime_error("synthesis failed");
            runs.push_back(thread_cpu_seconds() - start);
        }
        return median(runs);
    };

    std::fprintf(stderr, "synthesis (%zu references x %zu sentences; default voice WER %.1f %%):\n", references.size(),
                 everyday_sentences.size(), 100 * default_wer);
    std::fprintf(stderr, "  %-13s %-36s %6s %6s %6s %5s %6s %6s %5s %5s %5s %5s %5s %5s  %s\n", "set", "reference", "ref Hz",
                 "read", "out Hz", "WER", "stab", "pitch", "rate", "range", "MFCC", "dflt", "CPU", "save", "backend");
    std::map<std::string, SetSummary> summaries;
    nlohmann::json cases = nlohmann::json::array();
    std::vector<double> all_cpu, all_pitch_error, matched_distances, default_distances;
    for (const auto& reference : references) {
        const auto bytes = read_file(reference.file);
        const MonoAudio reference_audio = decoded(bytes);
        const VoiceProfile target = analyse_voice(reference_audio).value();
        auto heard_words = recognizer.transcribe(reference_audio.samples);
        if (!heard_words) throw std::runtime_error(reference.name + ": recognition failed: " + heard_words.error().detail);
        const std::string reference_words = std::move(*heard_words);
        // A real person's pitch is Praat's reading; the tracker's own is reported against it.
        const double tracked_hz = target.median_pitch_hz.value_or(0.0f);
        const double reference_hz = reference.praat_pitch_hz.value_or(tracked_hz);
        // The words of a real recording are known only as the recogniser heard them.
        std::optional<double> reference_rate = reference.syllable_rate;
        if (!reference_rate && reference.real())
            reference_rate = count_syllables(reference_words) / speaking_seconds(reference_audio.samples, reference_audio.sample_rate);

        std::size_t errors = 0;
        std::vector<double> pitches, spreads, rates, cpu, distances, default_distance;
        std::string backend;
        for (std::size_t i = 0; i < everyday_sentences.size(); ++i) {
            started = thread_cpu_seconds();
            auto speech = service.synthesise(request_for(everyday_sentences[i], bytes, reference_words));
            cpu.push_back(thread_cpu_seconds() - started);
            if (!speech) throw std::runtime_error(reference.name + ": " + speech.error().detail);
            backend = speech->backend;
            const MonoAudio output = decoded(speech->wav);
            const Heard heard = listen(recognizer, output, everyday_sentences[i]);
            errors += heard.errors;
            pitches.push_back(heard.profile.median_pitch_hz.value_or(0.0f));
            spreads.push_back(heard.profile.pitch_spread.value_or(0.0f));
            rates.push_back(count_syllables(everyday_sentences[i]) / speaking_seconds(output.samples, output.sample_rate));
            // Over the band the reference carries: a telephone line's missing highs are no mismatch.
            auto distance_to_reference = [&](const VoiceProfile& spoken) {
                return cepstral_distance(mean_cepstrum(spoken.frames, 1.0f, target.carried_band_hz), target.timbre);
            };
            distances.push_back(distance_to_reference(heard.profile));
            default_distance.push_back(distance_to_reference(default_profiles[i]));
        }
        const auto repeated = request_for(everyday_sentences[0], bytes, reference_words);
        const double repeat_saving = 1.0 - request_cpu(service, repeated) / request_cpu(uncached, repeated);

        const double wer = double(errors) / double(words);
        const double output_hz = median(pitches);
        const double stability = maximum(pitches) / std::max(1e-3, *std::min_element(pitches.begin(), pitches.end())) - 1.0;
        const double pitch_error = ratio_error(output_hz, reference_hz);
        std::optional<double> rate_error;
        if (reference_rate) rate_error = ratio_error(median(rates), *reference_rate);
        const double range_ratio = median(spreads) / std::max(1e-3, double(target.pitch_spread.value_or(0.0f)));
        const double mfcc = median(distances), mfcc_default = median(default_distance);
        const bool met = wer <= default_wer + wer_margin && stability <= stability_goal &&
                         pitch_goal_met(output_hz, reference_hz) && mfcc < mfcc_default && maximum(cpu) < cpu_goal_seconds &&
                         repeat_saving >= repeat_saving_goal;

        SetSummary& summary = summaries[set_name(reference)];
        summary.references += 1;
        summary.all_goals_met += met ? 1 : 0;
        summary.wer_over_default.push_back(wer - default_wer);
        summary.stability.push_back(stability);
        summary.pitch_error.push_back(pitch_error);
        // The rate goal holds where the words are known; a real person's, as the recogniser heard them, is only reported.
        if (rate_error && reference.syllable_rate) summary.rate_error.push_back(*rate_error);
        summary.repeat_saving.push_back(repeat_saving);
        summary.cpu.insert(summary.cpu.end(), cpu.begin(), cpu.end());
        all_cpu.insert(all_cpu.end(), cpu.begin(), cpu.end());
        all_pitch_error.push_back(pitch_goal_met(output_hz, reference_hz) ? 0.0 : std::abs(pitch_error));
        matched_distances.push_back(mfcc);
        default_distances.push_back(mfcc_default);

        char rate_text[16] = "  n/a", read_text[16] = "  n/a";
        if (rate_error) std::snprintf(rate_text, sizeof rate_text, "%+4.0f%%", 100 * *rate_error);
        if (reference.real()) std::snprintf(read_text, sizeof read_text, "%+4.1f%%", 100 * ratio_error(tracked_hz, reference_hz));
        std::fprintf(stderr, "  %-13s %-36s %6.1f %6s %6.1f %4.0f%% %5.1f%% %+5.1f%% %5s %5.2f %5.1f %5.1f %5.2f %4.0f%%%s %s\n",
                     set_name(reference).c_str(), reference.name.c_str(), reference_hz, read_text, output_hz, 100 * wer, 100 * stability,
                     100 * pitch_error, rate_text, range_ratio, mfcc, mfcc_default, maximum(cpu), 100 * repeat_saving,
                     met ? "" : " !", backend.c_str());
        cases.push_back({{"reference", reference.name}, {"set", set_name(reference)}, {"backend", backend},
                         {"reference_pitch_hz", reference_hz}, {"tracked_reference_pitch_hz", tracked_hz}, {"output_pitch_hz", output_hz},
                         {"sentence_pitch_hz", pitches}, {"word_error_rate", wer}, {"pitch_stability", stability},
                         {"pitch_error", pitch_error}, {"rate_error", rate_error ? nlohmann::json(*rate_error) : nlohmann::json()}, {"pitch_range_ratio", range_ratio},
                         {"mfcc_distance_matched", mfcc}, {"mfcc_distance_default_voice", mfcc_default},
                         {"cpu_seconds", cpu}, {"repeat_saving", repeat_saving}, {"all_goals_met", met}});
    }

    nlohmann::json sets = nlohmann::json::object();
    for (const auto& [set, summary] : summaries) {
        std::fprintf(stderr,
                     "  %s: all goals met for %zu of %zu references; WER over the default voice's at most %+.1f points "
                     "(goal %+.0f); pitch stability at worst %.1f %% (goal %.0f %%); speaking rate within %.0f %% for %zu of "
                     "the %zu whose words are known, at worst %.0f %% off; repeat saving at least %.0f %% (goal %.0f %%); CPU per sentence at most %.2f s\n",
                     set.c_str(), summary.all_goals_met, summary.references, 100 * maximum(summary.wer_over_default),
                     100 * wer_margin, 100 * maximum(summary.stability), 100 * stability_goal, 100 * rate_goal,
                     std::size_t(std::count_if(summary.rate_error.begin(), summary.rate_error.end(),
                                               [](double error) { return std::abs(error) <= rate_goal; })),
                     summary.rate_error.size(), 100 * largest_magnitude(summary.rate_error), 100 * *std::min_element(summary.repeat_saving.begin(), summary.repeat_saving.end()),
                     100 * repeat_saving_goal, maximum(summary.cpu));
        sets[set] = {{"references", summary.references}, {"all_goals_met", summary.all_goals_met},
                               {"wer_over_default", summary.wer_over_default}, {"pitch_stability", summary.stability},
                               {"pitch_error", summary.pitch_error}, {"rate_error", summary.rate_error},
                               {"repeat_saving", summary.repeat_saving}};
    }
    std::fprintf(stderr, "  first matched request (waits for the analysis of the base voices): %.2f s CPU\n", warm_up_cpu);
    return {{"default_voice_word_error_rate", default_wer}, {"cpu_seconds_per_sentence", all_cpu},
            {"pitch_error", all_pitch_error}, {"mfcc_distance_matched", matched_distances},
            {"mfcc_distance_default_voice", default_distances}, {"sets", sets}, {"cases", cases}};
}

} // namespace corvina::speech::bench
