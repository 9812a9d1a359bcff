/*
 * Builds the reference recordings of the benchmark as WAV files in one folder and returns what is
 * known of each. Every recipe runs through the same steps: a source is copied or synthesised, sox
 * cuts and changes it, the syllable rate is measured on that clean result, and only then is noise
 * mixed in. Installed recordings of real people follow, each with a median pitch from Praat in
 * place of a syllable rate. A step that fails throws, so the caller gets the full list or none.
 */
#include "test_references.hpp"

#include <cmath>
#include <fstream>
#include <random>

#include "audio/audio_decoder.hpp"
#include "figures.hpp"
#include "real_voices.hpp"
#include "engines/classical/tts/base_voices.hpp"
#include "engines/classical/tts/pitch_tracker.hpp"
#include "engines/classical/tts/speaking_rate.hpp"
#include "wav/wav_writer.hpp"

namespace corvina::speech::bench {
namespace {

enum class Noise { None, White, Brown };

// How a reference is made: from a read-speech recording (by its id) or an espeak-ng voice, then
// optionally cut, re-pitched, sped up and mixed with noise.
struct Recipe {
    std::string name;
    ReferenceSet set;
    std::string recording;    // pocketsphinx-testdata id, or empty for espeak-ng
    std::string espeak_voice; // "-v en-us+f3 -p 70 -s 175" style options
    double start_seconds = 0.0, length_seconds = 0.0; // 0 length keeps the whole
    int cents = 0;
    double tempo = 1.0;
    Noise noise = Noise::None;
    double signal_to_noise_db = 0.0;
};

// Passed to the shell between single quotes, so the sentence must hold no apostrophe. Its
// syllables are also counted for the true rate of the espeak-ng references.
constexpr const char* espeak_text =
    "My grandmother kept a small shop near the harbour, selling bread, fresh milk and newspapers to the fishermen.";

// The fields are positional, and each recipe fills either the recording or the espeak-ng options.
// A recipe's place in the list numbers its files, so the first writes source0.wav and
// reference0.wav.
const std::vector<Recipe> recipes{
    {"typical male, read speech", ReferenceSet::Tuning, "0870", "", 0, 0, 0, 1.0, Noise::None, 0},
    {"deep male, read -4 st", ReferenceSet::Tuning, "0920", "", 0, 0, -400, 1.0, Noise::None, 0},
    {"female-like, read +7 st", ReferenceSet::Tuning, "0890", "", 0, 0, 700, 1.0, Noise::None, 0},
    {"high female, espeak f3", ReferenceSet::Tuning, "", "-v en-us+f3 -p 70", 0, 0, 0, 1.0, Noise::None, 0},
    {"child-like, read +14 st", ReferenceSet::Tuning, "0920", "", 0, 0, 1400, 1.0, Noise::None, 0},
    {"short 1.5 s clip, read +5 st", ReferenceSet::Tuning, "0870", "", 0.3, 1.5, 500, 1.0, Noise::None, 0},
    {"noisy male, brown noise 10 dB", ReferenceSet::Tuning, "0870", "", 0, 0, 0, 1.0, Noise::Brown, 10},
    {"deep male, espeak m3", ReferenceSet::Tuning, "", "-v en+m3 -p 10", 0, 0, 0, 1.0, Noise::None, 0},

    {"deep male, read -5 st", ReferenceSet::HeldOut, "0930", "", 0, 0, -500, 1.0, Noise::None, 0},
    {"typical male, other reading", ReferenceSet::HeldOut, "0880", "", 0, 0, 300, 1.0, Noise::None, 0},
    {"female, read +9 st, faster", ReferenceSet::HeldOut, "0870", "", 0, 0, 900, 1.15, Noise::None, 0},
    {"high female, espeak f4, fast", ReferenceSet::HeldOut, "", "-v en-gb+f4 -p 85 -s 200", 0, 0, 0, 1.0, Noise::None, 0},
    {"child-like, read +21 st", ReferenceSet::HeldOut, "0930", "", 0, 0, 2100, 1.0, Noise::None, 0},
    {"short 1.2 s clip, read +10 st", ReferenceSet::HeldOut, "0890", "", 0.4, 1.2, 1000, 1.0, Noise::None, 0},
    {"noisy female, white noise 12 dB", ReferenceSet::HeldOut, "0920", "", 0, 0, 800, 1.0, Noise::White, 12},
    {"slow male, espeak m1", ReferenceSet::HeldOut, "", "-v en-us+m1 -p 35 -s 130", 0, 0, 0, 1.0, Noise::None, 0},
    {"short noisy 2 s clip, deep", ReferenceSet::HeldOut, "0880", "", 0.2, 2.0, -100, 1.0, Noise::Brown, 15},
};

std::string quoted(const std::filesystem::path& file) { return "'" + file.string() + "'"; }

// Noise at a given ratio to the speech's power; a fixed seed keeps every run the same.
void add_noise(const std::filesystem::path& file, Noise colour, double signal_to_noise_db) {
    // Decoding at 16 kHz matches the rate sox wrote, and the result overwrites the same file.
    auto audio = decode_audio(read_file(file), {.sample_rate = 16000, .max_seconds = 300}).value();
    std::mt19937 random(13);
    std::normal_distribution<float> gaussian;
    std::vector<float> noise(audio.samples.size());
    float brown = 0.0f;
    for (float& sample : noise) {
        // Each value keeps 98 % of the one before, which gives weight to low frequencies while the
        // leak stops the sum from wandering off. This draw is made for white noise too, so white
        // samples use every second number of the generator.
        brown = 0.98f * brown + gaussian(random) * 0.2f;
        sample = colour == Noise::Brown ? brown : gaussian(random);
    }
    auto power = [](const std::vector<float>& samples) {
        double sum = 0.0;
        for (float sample : samples) sum += double(sample) * sample;
        // The divisor is at least 1, so an empty recording has power 0 instead of dividing by
        // zero.
        return sum / double(std::max<std::size_t>(samples.size(), 1));
    };
    // Decibels are a ratio of powers and the gain scales amplitudes, hence the square root. At 10
    // dB the noise gets 0.1 of the speech's power, so noise as strong as the speech would be
    // scaled by about 0.32. Dividing by the measured noise power makes the level of the raw noise
    // irrelevant.
    const auto gain = float(std::sqrt(power(audio.samples) / power(noise) * std::pow(10.0, -signal_to_noise_db / 10.0)));
    for (std::size_t i = 0; i < noise.size(); ++i) audio.samples[i] += gain * noise[i];
    const auto wav = encode_wav_pcm16(audio.samples, audio.sample_rate).value();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Stands before the short id both in the WAV's file name and in the transcription's utterance id.
constexpr const char* recording_prefix = "sense_and_sensibility_01_austen_64kb-";

std::string transcript_of(const std::string& recording) {
    for (const Utterance& utterance : read_transcription())
        if (utterance.id == recording_prefix + recording) return utterance.text;
    throw std::runtime_error("no transcription of recording " + recording);
}

// Expects the recording before noise is added, and words that are all spoken in it.
double true_syllable_rate(const std::filesystem::path& clean, const std::string& words) {
    const auto audio = decode_audio(read_file(clean), {.sample_rate = 16000, .max_seconds = 300}).value();
    return count_syllables(words) / speaking_seconds(audio.samples, audio.sample_rate);
}

TestReference make(const Recipe& recipe, const std::filesystem::path& dir, std::size_t index) {
    const auto source = dir / ("source" + std::to_string(index) + ".wav");
    const auto file = dir / ("reference" + std::to_string(index) + ".wav");
    if (recipe.recording.empty())
        run_tool("espeak-ng " + recipe.espeak_voice + " -w " + quoted(source) + " '" + espeak_text + "'");
    else
        run_tool("cp " + quoted(read_speech_directory / (recording_prefix + recipe.recording + ".wav")) +
                 " " + quoted(source));
    // sox applies effects in the order given, so the cut comes first and its times are seconds of
    // the source: start 0.3 and length 1.5 keep 0.3 s to 1.8 s, whatever pitch or tempo follows.
    std::string effects;
    if (recipe.length_seconds > 0)
        effects += " trim " + std::to_string(recipe.start_seconds) + " " + std::to_string(recipe.length_seconds);
    // Cents are hundredths of a semitone, so -400 lowers the voice by 4 semitones.
    if (recipe.cents != 0) effects += " pitch " + std::to_string(recipe.cents);
    if (recipe.tempo != 1.0) effects += " tempo -s " + std::to_string(recipe.tempo);
    run_tool("sox " + quoted(source) + " -r 16000 -b 16 " + quoted(file) + effects);
    TestReference reference{recipe.name, recipe.set, file, std::nullopt, std::nullopt};
    // Measured after the tempo change, so a reference sped up by 1.15 gets its faster rate, and
    // before the noise, which would blur where speech stops. A cut clip holds an unknown part of
    // the words and gets no rate.
    if (recipe.length_seconds == 0)
        reference.syllable_rate = true_syllable_rate(file, recipe.recording.empty() ? espeak_text : transcript_of(recipe.recording));
    if (recipe.noise != Noise::None) add_noise(file, recipe.noise, recipe.signal_to_noise_db);
    return reference;
}

} // namespace

std::vector<TestReference> make_test_references(const std::filesystem::path& dir) {
    std::vector<TestReference> references;
    for (std::size_t i = 0; i < recipes.size(); ++i)
        references.push_back(make(recipes[i], dir, i));
    // Praat searches between the default limits of the pitch tracker's own range type.
    const PitchRange range;
    for (const auto& voice : real_voices::installed()) {
        const auto file = real_voices::prepare(voice, dir);
        const auto praat_hz = real_voices::praat_median_pitch(file, range.lowest_hz, range.highest_hz);
        // An empty pitch cannot be passed on, because its presence is what marks a reference as
        // real.
        if (!praat_hz) throw std::runtime_error("Praat reads no pitch in " + file.string() + " (is praat installed?)");
        references.push_back({"real " + voice.name, voice.use == real_voices::Use::Tuning ? ReferenceSet::Tuning : ReferenceSet::HeldOut,
                              file, std::nullopt, praat_hz});
    }
    return references;
}

} // namespace corvina::speech::bench
