// Matched synthesis: pitch against the reference's, timbre distance against the default voice's, CPU.
#include <cmath>
#include <cstdio>

#include "audio/audio_decoder.hpp"
#include "figures.hpp"
#include "service/local_speech_service.hpp"
#include "tts/base_voices.hpp"
#include "tts/language_guess.hpp"
#include "tts/pitch_tracker.hpp"
#include "tts/synthesizer.hpp"
#include "tts/voice_profile.hpp"

namespace corvina::speech::bench {
namespace {

const std::vector<std::string> sentences{
    "Our garden was full of roses last summer, and the neighbours came by every evening to admire them.",
    "Please remember to lock the back door before you leave for the station tomorrow morning.",
    "The museum opens at nine, but the best paintings are upstairs, far from the crowds.",
};

struct Reference {
    std::string name;
    std::filesystem::path file;
};

constexpr const char* espeak_sentence = "My grandmother kept a small shop near the harbour, selling bread and fresh milk.";

// Real read speech, the same pitched up and down, and espeak-ng voices of both sexes at several pitches.
std::vector<Reference> make_references(const std::filesystem::path& dir) {
    std::vector<Reference> references;
    for (const char* id : {"0870", "0880", "0890", "0920", "0930"})
        references.push_back({std::string("read speech ") + id,
                              read_speech_directory / ("sense_and_sensibility_01_austen_64kb-" + std::string(id) + ".wav")});
    const auto source = read_speech_directory / "sense_and_sensibility_01_austen_64kb-0920.wav";
    for (const auto& [name, cents] : std::vector<std::pair<std::string, int>>{{"read speech 0920 +5 semitones", 500},
                                                                            {"read speech 0920 -3 semitones", -300}}) {
        const auto file = dir / ("pitched" + std::to_string(cents) + ".wav");
        run_tool("sox '" + source.string() + "' '" + file.string() + "' pitch " + std::to_string(cents));
        references.push_back({name, file});
    }
    for (const auto& [voice, pitch] : std::vector<std::pair<std::string, int>>{
             {"en-us+f3", 70}, {"en+f1", 60}, {"en-us+f5", 80}, {"en-gb+m2", 30}, {"en-gb-scotland+m4", 45}, {"en+m7", 20}}) {
        const auto file = dir / ("espeak-" + voice + ".wav");
        run_tool("espeak-ng -v " + voice + " -p " + std::to_string(pitch) + " -w '" + file.string() + "' '" +
                 espeak_sentence + "'");
        references.push_back({"espeak-ng " + voice + " pitch " + std::to_string(pitch), file});
    }
    return references;
}

MonoAudio decoded(const std::vector<std::uint8_t>& bytes, int sample_rate) {
    auto audio = decode_audio(bytes, {.sample_rate = sample_rate, .max_seconds = 300});
    if (!audio) throw std::runtime_error(audio.error().detail);
    return std::move(*audio);
}

} // namespace

nlohmann::json measure_synthesis(const std::filesystem::path& work_dir) {
    LocalSpeechService service(nullptr);
    auto request_for = [](const std::string& text, std::vector<std::uint8_t> reference) {
        return SpeechRequest{.text = text, .reference = std::move(reference), .reference_text = "",
                             .normalize_text = true, .denoise_reference = true};
    };

    const auto references = make_references(work_dir);
    std::fprintf(stderr, "synthesis (matched flite/espeak-ng voice, %zu references x %zu sentences):\n",
                 references.size(), sentences.size());

    // The server analyses every base voice once, in the background as it starts.
    double started = thread_cpu_seconds();
    Synthesizer().prepare();
    const double preparation_cpu = thread_cpu_seconds() - started;

    std::vector<double> cpu_per_sentence, pitch_errors, matched_distances, default_distances;
    std::size_t closer_than_default = 0;
    nlohmann::json cases = nlohmann::json::array();
    for (const auto& reference : references) {
        const auto bytes = read_file(reference.file);
        const MonoAudio reference_audio = decoded(bytes, 16000);
        const VoiceProfile target = analyse_voice(reference_audio).value();
        const float reference_pitch = target.median_pitch_hz.value();
        for (const auto& sentence : sentences) {
            started = thread_cpu_seconds();
            auto speech = service.synthesise(request_for(sentence, bytes));
            const double cpu = thread_cpu_seconds() - started;
            if (!speech) throw std::runtime_error(reference.name + ": " + speech.error().detail);

            const MonoAudio output = decoded(speech->wav, speech->sample_rate);
            const float output_pitch = median_pitch(output.samples, output.sample_rate).value_or(0.0f);
            const double pitch_error = std::abs(double(output_pitch) / reference_pitch - 1.0);
            const double matched = cepstral_distance(analyse_voice(output).value().timbre, target.timbre);
            const double unmatched = cepstral_distance(
                analyse_voice(speak(default_voice, english, sentence).value()).value().timbre, target.timbre);
            cpu_per_sentence.push_back(cpu);
            pitch_errors.push_back(pitch_error);
            matched_distances.push_back(matched);
            default_distances.push_back(unmatched);
            closer_than_default += matched < unmatched ? 1 : 0;
            cases.push_back({{"reference", reference.name}, {"sentence", sentence}, {"backend", speech->backend},
                             {"cpu_seconds", cpu}, {"reference_pitch_hz", reference_pitch}, {"output_pitch_hz", output_pitch},
                             {"pitch_error", pitch_error}, {"mfcc_distance_matched", matched},
                             {"mfcc_distance_default_voice", unmatched}});
        }
        const auto last = cases.back();
        std::fprintf(stderr, "  %-36s %5.1f Hz -> %5.1f Hz  MFCC distance %5.1f (default voice %5.1f)  %s\n",
                     reference.name.c_str(), reference_pitch, last["output_pitch_hz"].get<double>(),
                     last["mfcc_distance_matched"].get<double>(), last["mfcc_distance_default_voice"].get<double>(),
                     last["backend"].get<std::string>().c_str());
    }
    std::fprintf(stderr, "  pitch error: median %.1f %%, largest %.1f %% (goal within 10 %%)\n", 100 * median(pitch_errors),
                 100 * maximum(pitch_errors));
    std::fprintf(stderr, "  MFCC distance to the reference: median %.1f matched, %.1f default voice; closer in %zu of %zu\n",
                 median(matched_distances), median(default_distances), closer_than_default, matched_distances.size());
    std::fprintf(stderr, "  CPU per sentence: median %.2f s, largest %.2f s (goal under 1 s)\n", median(cpu_per_sentence),
                 maximum(cpu_per_sentence));
    std::fprintf(stderr, "  analysis of the base voices at start-up (once, in the background): %.2f s CPU\n",
                 preparation_cpu);
    return {{"cpu_seconds_per_sentence", cpu_per_sentence}, {"voice_analysis_cpu_seconds", preparation_cpu},
            {"pitch_error", pitch_errors}, {"mfcc_distance_matched", matched_distances},
            {"mfcc_distance_default_voice", default_distances}, {"closer_than_default_voice", closer_than_default},
            {"cases", cases}};
}

} // namespace corvina::speech::bench
