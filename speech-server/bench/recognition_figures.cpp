// Word error rate and CPU time of transcription on read speech.
#include <cstdio>

#include "figures.hpp"
#include "audio/audio_decoder.hpp"
#include "engines/classical/classical_speech_service.hpp"

namespace corvina::speech::bench {

nlohmann::json measure_recognition() {
    auto recognizer = Recognizer::load({});
    if (!recognizer) throw std::runtime_error("recognition model: " + recognizer.error());
    ClassicalSpeechService service(std::move(recognizer).value());

    std::size_t errors = 0, words = 0;
    double cpu_total = 0.0, audio_total = 0.0;
    nlohmann::json files = nlohmann::json::array();
    std::fprintf(stderr, "recognition (pocketsphinx, read speech of pocketsphinx-testdata):\n");
    for (const auto& utterance : read_transcription()) {
        const auto bytes = read_file(read_speech_directory / (utterance.id + ".wav"));
        const double audio_seconds = decode_audio(bytes, {}).value().seconds();
        const double started = thread_cpu_seconds();
        auto transcript = service.transcribe(bytes);
        const double cpu = thread_cpu_seconds() - started;
        if (!transcript) throw std::runtime_error(utterance.id + ": " + transcript.error().detail);

        const std::size_t utterance_errors = word_errors(utterance.text, transcript->text);
        const std::size_t utterance_words = word_count(utterance.text);
        errors += utterance_errors;
        words += utterance_words;
        cpu_total += cpu;
        audio_total += audio_seconds;
        files.push_back({{"file", utterance.id}, {"reference", utterance.text}, {"hypothesis", transcript->text},
                         {"errors", utterance_errors}, {"words", utterance_words}, {"audio_seconds", audio_seconds},
                         {"cpu_seconds", cpu}, {"cpu_per_audio_second", cpu / audio_seconds}});
        std::fprintf(stderr, "  %-44s %2zu/%2zu errors  CPU %.2f s for %.2f s  \"%s\"\n", utterance.id.c_str(),
                     utterance_errors, utterance_words, cpu, audio_seconds, transcript->text.c_str());
    }
    const double word_error_rate = double(errors) / double(words);
    std::fprintf(stderr, "  word error rate %.1f %% (%zu of %zu words; goal at most 35 %%)\n", 100.0 * word_error_rate,
                 errors, words);
    std::fprintf(stderr, "  CPU %.2f s per s of audio (goal under 0.35)\n", cpu_total / audio_total);
    return {{"word_error_rate", word_error_rate}, {"word_errors", errors}, {"words", words},
            {"cpu_per_audio_second", cpu_total / audio_total}, {"files", files}};
}

} // namespace corvina::speech::bench
