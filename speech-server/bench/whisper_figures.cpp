// Word error rate and time of Whisper transcription (the neural engine, through the model tool and
// sherpa-onnx) on read speech, for each model worth choosing as the default.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <sys/resource.h>

#include "figures.hpp"
#include "audio/audio_decoder.hpp"
#include "engines/engine_choice.hpp"

namespace corvina::speech::bench {
namespace {

constexpr const char* whisper_models[] = {"openai/whisper-tiny", "openai/whisper-base", "openai/whisper-small"};

// Processor time of every thread of this process: the runtime decodes on threads of its own.
double process_cpu_seconds() {
    // RUSAGE_SELF adds up all threads, so the difference between two readings can exceed the wall
    // time when several threads decode at once.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Whisper writes sentences; the reference is lower-case words: case and punctuation go, a hyphen parts words
// ("Mr." still counts against "mister").
std::string written_as_reference(std::string text) {
    std::replace(text.begin(), text.end(), '-', ' ');
    // Punctuation is dropped before whole words are looked up, so "Mr. Smith" comes out as "mister
    // smith".
    return scored_words(text);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The model tool beside the server, one folder up from the benchmark's own.
std::filesystem::path model_tool() { return default_model_tool().parent_path().parent_path() / "corvina-prepare-model"; }

// Runs one model from preparation to figures: it starts a service for the model alone, waits until
// the recogniser is ready, then transcribes the utterances one after another and totals their
// errors and times.
nlohmann::json measure_model(const std::string& model) {
    ServerOptions options;
    options.engine = EngineChoice::Neural;
    options.asr_model = model;
    // The clock starts before the engines are chosen, so the preparation time covers everything up
    // to the ready state.
    const auto prepare_start = std::chrono::steady_clock::now();
    const auto service = choose_engines(options, 1, [](const std::string& line) { std::fprintf(stderr, "    %s\n", line.c_str()); },
                                        model_tool());
    service->start();
    // Polling every 50 ms can add about that much to the preparation time. The loop ends on any
    // state but Loading, so a failed load leaves it too and is thrown below with its description.
    while (service->health().transcription.engines.at(0).state == ModelState::Loading)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const EngineHealth recogniser = service->health().transcription.engines.at(0);
    if (recogniser.state != ModelState::Ready) throw std::runtime_error(describe(recogniser));
    const double prepare_seconds = seconds_since(prepare_start);

    std::size_t errors = 0, words = 0;
    double cpu_total = 0.0, wall_total = 0.0, audio_total = 0.0;
    nlohmann::json files = nlohmann::json::array();
    std::fprintf(stderr, "  %s (ready in %.1f s, options --neural-threads %d):\n", model.c_str(), prepare_seconds,
                 options.neural_threads);
    for (const auto& utterance : read_transcription()) {
        const auto bytes = read_file(read_speech_directory / (utterance.id + ".wav"));
        // Decoded here only for the length of the audio, before the clocks start, so that this
        // work is not charged to the model.
        const double audio_seconds = decode_audio(bytes, {}).value().seconds();
        const double cpu_start = process_cpu_seconds();
        const auto wall_start = std::chrono::steady_clock::now();
        auto transcript = service->transcribe(bytes);
        const double wall = seconds_since(wall_start), cpu = process_cpu_seconds() - cpu_start;
        // One failed utterance ends the whole measurement, so the totals never cover just part of
        // the speech.
        if (!transcript) throw std::runtime_error(utterance.id + ": " + transcript.error().detail);

        // Only the hypothesis is normalised here. The reference is compared as it was read, so it
        // must already be in the same lower-case form.
        const std::size_t utterance_errors = word_errors(utterance.text, written_as_reference(transcript->text));
        const std::size_t utterance_words = word_count(utterance.text);
        errors += utterance_errors;
        words += utterance_words;
        cpu_total += cpu;
        wall_total += wall;
        audio_total += audio_seconds;
        files.push_back({{"file", utterance.id}, {"hypothesis", transcript->text}, {"language", transcript->language},
                         {"errors", utterance_errors}, {"words", utterance_words}, {"audio_seconds", audio_seconds},
                         {"wall_seconds", wall}, {"cpu_seconds", cpu}});
        std::fprintf(stderr, "    %-44s %2zu/%2zu errors  %.2f s (CPU %.2f s) for %.2f s  [%s] \"%s\"\n", utterance.id.c_str(),
                     utterance_errors, utterance_words, wall, cpu, audio_seconds, transcript->language.c_str(),
                     transcript->text.c_str());
    }
    // Errors and words are pooled over all utterances, so long ones weigh more: 1 error in 4 words
    // and 0 in 16 give 5 %, not the 12.5 % that averaging the two rates would. Extra words count
    // as errors, so the rate can pass 100 %.
    const double word_error_rate = double(errors) / double(words);
    std::fprintf(stderr, "    word error rate %.1f %% (%zu of %zu words); %.3f s and CPU %.3f s per s of audio\n",
                 100.0 * word_error_rate, errors, words, wall_total / audio_total, cpu_total / audio_total);
    return {{"word_error_rate", word_error_rate}, {"word_errors", errors}, {"words", words},
            {"prepare_seconds", prepare_seconds}, {"wall_per_audio_second", wall_total / audio_total},
            {"cpu_per_audio_second", cpu_total / audio_total}, {"files", files}};
}

} // namespace

// The argument is matched as a case-sensitive part of the model name: "base" measures one model,
// an empty string all three. If nothing matches, the result is an empty object.
nlohmann::json measure_whisper(const std::string& only) {
    std::fprintf(stderr, "recognition (Whisper through sherpa-onnx, read speech of pocketsphinx-testdata):\n");
    nlohmann::json figures = nlohmann::json::object();
    for (const std::string model : whisper_models) {
        if (only.empty() || model.find(only) != std::string::npos) figures[model] = measure_model(model);
    }
    return figures;
}

} // namespace corvina::speech::bench
