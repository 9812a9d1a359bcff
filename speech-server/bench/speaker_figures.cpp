// Whose voice the server's speech is. A speaker judge of the benchmark's own (speaker_judge.hpp) is trained on
// background people, and every judged person enrolled from a reference of about six seconds. First its
// ceiling: each person's own other recordings, ranked among everyone enrolled. Then the server's speech for
// six new sentences, with that reference and the words the server's recogniser heard in it, matched with
// the overall envelope only (before) and sound by sound (after); and, sound by sound, the reference's own
// words (read), which shows what the conversion carries on the speech it learned from. Each person's outputs
// and a spectrogram of the reference beside one output sentence are written to speaker-figures/ in the
// working directory.
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>

#include "engines/classical/asr/recognizer.hpp"
#include "audio/audio_decoder.hpp"
#include "audio/resample.hpp"
#include "figures.hpp"
#include "speaker_corpus.hpp"
#include "speaker_judge.hpp"
#include "engines/classical/tts/base_voices.hpp"
#include "engines/classical/tts/language_guess.hpp"
#include "engines/classical/tts/spectral_alignment.hpp"
#include "engines/classical/tts/synthesizer.hpp"
#include "engines/classical/tts/voice_profile.hpp"
#include "wav/wav_writer.hpp"

namespace corvina::speech::bench {
namespace {

using real_voices::Person;
using real_voices::Role;

// everyday_sentences must hold at least this many, as it is indexed up to here.
constexpr std::size_t sentences_per_person = 6;
// Goals on the held-out people: a judge that tells them apart, and speech identified nearly as often as
// their own recordings are.
constexpr double judge_goal = 0.80;
// Relative, so the speech is not blamed for people the judge confuses even on real recordings.
constexpr double likeness_goal = 0.80; // of the judge's own rate
// Added to the default voice's word error rate: if that is 10 %, a matched voice may reach 15 %.
constexpr double wer_margin = 0.05;
constexpr double cpu_goal_seconds = 1.0;

// Brings every recording to the recogniser's sample rate, so references can go to the recogniser
// without resampling. Audio that cannot be decoded ends the run with the file's name.
MonoAudio read_audio(const std::filesystem::path& file) {
    auto audio = decode_audio(read_file(file), {.sample_rate = Recognizer::sample_rate, .max_seconds = 300});
    if (!audio) throw std::runtime_error(file.string() + ": " + audio.error().detail);
    return std::move(*audio);
}

// Makes a name usable in file names and in the quoted shell commands below: each byte that is not
// a letter or digit becomes '-', so "A. Smith" gives "A--Smith". Different names can give the same
// slug and would then share files.
std::string slug(std::string name) {
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
    return name;
}

void write_wav(const MonoAudio& audio, const std::filesystem::path& file) {
    const auto wav = encode_wav_pcm16(audio.samples, audio.sample_rate);
    if (!wav) throw std::runtime_error("cannot encode " + file.string());
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot write " + file.string());
    std::fwrite(wav->data(), 1, wav->size(), out);
    std::fclose(out);
}

// The mean distance between the reference and the voice reading its words, along their alignment.
double aligned_distance(const MonoAudio& reference, const MonoAudio& reading) {
    // Both recordings pass through the same analysis with the same settings, otherwise their
    // cepstra could not be compared.
    auto cepstra_of = [](const MonoAudio& audio) {
        const auto profile = analyse_voice(audio).value();
        return frame_cepstra(profile.frames, 4000.0f);
    };
    return align_frames(cepstra_of(reference), cepstra_of(reading), 0.3f).mean_distance;
}

// What one synthesizer made of one person: the sentences for the judge, the errors the recogniser
// made on them, and the reading of the reference's words.
struct Spoken {
    std::vector<MonoAudio> sentences;
    std::string backend;
    std::size_t errors = 0, words = 0;
    double cpu_per_sentence = 0.0;
    MonoAudio reading;     // the reference's own words in the matched voice; empty without words
    std::optional<double> distance; // aligned_distance of the reading, for English words only
};

// Matches the voice once, then speaks every sentence with it and lets the recogniser listen. A
// failed match or sentence throws, so a returned result always holds all the sentences. The
// reading is extra: without words, or if it fails, it is left empty and nothing is thrown.
Spoken speak_for(Synthesizer& synthesizer, Recognizer& recognizer, const MonoAudio& reference, const std::string& words) {
    auto voice = synthesizer.match(reference, true, words);
    if (!voice) throw std::runtime_error("match failed: " + voice.error().detail);
    Spoken spoken;
    std::vector<double> cpu;
    for (std::size_t i = 0; i < sentences_per_person; ++i) {
        const std::string& sentence = everyday_sentences[i];
        // Only speak_as lies between the two readings; matching, resampling and recognition are
        // not counted. The clock is the calling thread's.
        const double started = thread_cpu_seconds();
        auto speech = synthesizer.speak_as(sentence, &*voice);
        cpu.push_back(thread_cpu_seconds() - started);
        if (!speech) throw std::runtime_error("synthesis failed: " + speech.error().detail);
        // The recogniser gets the speech at its own sample rate. This has to come before the audio
        // is moved into the result below.
        const auto heard = recognizer.transcribe(resample(speech->audio, Recognizer::sample_rate).value().samples);
        spoken.errors += word_errors(scored_words(sentence), heard.value());
        spoken.words += word_count(scored_words(sentence));
        spoken.backend = speech->backend;
        spoken.sentences.push_back(std::move(speech->audio));
    }
    // The median keeps one slow sentence from setting the figure: 0.9, 0.3, 0.3, 0.4, 0.3 and 0.3
    // s give 0.3 s.
    spoken.cpu_per_sentence = median(cpu);
    if (words.empty()) return spoken;
    if (auto reading = synthesizer.speak_as(words, &*voice)) spoken.reading = std::move(reading->audio);
    if (!spoken.reading.samples.empty() && guess_language(words) == english)
        spoken.distance = aligned_distance(reference, spoken.reading);
    return spoken;
}

// A distance as printed ("-" where none was measured) and as stored (null).
std::string shown(std::optional<double> distance) {
    char text[16] = "-";
    if (distance) std::snprintf(text, sizeof text, "%.2f", *distance);
    return text;
}
nlohmann::json json_of(std::optional<double> distance) { return distance ? nlohmann::json(*distance) : nlohmann::json(); }

// These names are the table's first column, the keys of the summary and the set names that `only`
// accepts.
std::string set_name(Role role) {
    switch (role) {
    case Role::Tuning: return "tuning";
    case Role::HeldOut: return "held-out";
    case Role::FreshHeldOut: return "fresh";
    case Role::Background: break;
    }
    return "background";
}

// Sums over the people of one set. own, before and after count those ranked first; the three error
// counts share `words` as their divisor.
struct Tally {
    std::size_t people = 0, own = 0, before = 0, after = 0, errors_before = 0, errors_after = 0, default_errors = 0, words = 0;
    std::vector<double> cpu;
};

} // namespace

// Trains and enrols the judge, then has each chosen person's voice matched and spoken twice, and
// tallies the results by set. `only` is a set's name or a part of a person's name; empty means
// everyone judged.
nlohmann::json measure_speakers(const std::filesystem::path& work_dir, const std::string& only) {
    auto loaded = Recognizer::load({});
    if (!loaded) throw std::runtime_error("recognition model: " + loaded.error());
    // A reference into `loaded`, which owns the recogniser and so has to live to the end of the
    // function.
    Recognizer& recognizer = **loaded;
    const auto people = real_voices::installed_people();
    const std::filesystem::path outputs = std::filesystem::current_path() / "speaker-figures";
    std::filesystem::create_directories(outputs);

    // `person` points into `people`, which must not change while these entries are in use.
    struct Judged {
        const Person* person;
        MonoAudio reference;
        std::vector<MonoAudio> others;
    };
    std::vector<MonoAudio> background;
    std::vector<Judged> judged;
    for (const Person& person : people) {
        const auto file = work_dir / (slug(person.name) + ".wav");
        real_voices::join_clips(person.reference, file);
        // Background people only train the judge. They are never enrolled, so they cannot appear
        // as an answer in a ranking.
        if (person.role == Role::Background) {
            background.push_back(read_audio(file));
            continue;
        }
        Judged entry{&person, read_audio(file), {}};
        for (std::size_t i = 0; i < person.others.size(); ++i) {
            const auto other = work_dir / (slug(person.name) + "-" + std::to_string(i) + ".wav");
            real_voices::join_clips(person.others[i], other);
            entry.others.push_back(read_audio(other));
        }
        judged.push_back(std::move(entry));
    }
    if (judged.empty()) throw std::runtime_error("no judged person's recordings are installed");
    // The order is fixed: train on the background, enrol everyone, and only then rank.
    SpeakerJudge judge(background);
    // Enrolling everyone, even when `only` picks a few, keeps the ranks comparable between runs:
    // the true person always competes with the same others.
    for (const Judged& entry : judged) judge.enrol(entry.person->name, {entry.reference});

    // The two differ only in this option, and both get the same references and words, so a
    // difference in the results comes from the matching.
    Synthesizer before({.sound_by_sound = false}), after;
    // The baseline: the unmatched default voice reads the same sentences to the same recogniser.
    // It does not depend on the person, so it is measured once.
    std::size_t default_errors_six = 0, words_six = 0;
    for (std::size_t i = 0; i < sentences_per_person; ++i) {
        const MonoAudio spoken = speak(default_voice, english, everyday_sentences[i]).value();
        const auto heard = recognizer.transcribe(resample(spoken, Recognizer::sample_rate).value().samples);
        default_errors_six += word_errors(scored_words(everyday_sentences[i]), heard.value());
        words_six += word_count(scored_words(everyday_sentences[i]));
    }

    std::fprintf(stderr, "speakers (%zu background people, %zu judged; rank of the true person among %zu; default voice WER %.0f %%):\n",
                 background.size(), judged.size(), judged.size(), 100.0 * double(default_errors_six) / double(words_six));
    std::fprintf(stderr, "  %-9s %-30s %4s %6s %5s %4s %-16s %5s %5s %6s %6s %5s  %s\n", "set", "person", "own", "before", "after",
                 "read", "after judged as", "WERb", "WERa", "distb", "dista", "CPU", "backend after");
    std::map<std::string, Tally> tallies;
    nlohmann::json rows = nlohmann::json::array();
    for (const Judged& entry : judged) {
        const std::string& name = entry.person->name;
        // A set is matched by its whole name, a person by any part of theirs.
        const std::string set = set_name(entry.person->role);
        // Everyone is enrolled; only the people asked for speak.
        if (!only.empty() && name.find(only) == std::string::npos && set != only) continue;
        const auto words = recognizer.transcribe(entry.reference.samples).value();
        // Ranked before any synthesis, so it can be reported for a refused person too.
        const std::size_t own = SpeakerJudge::rank_of(judge.rank(entry.others), name);
        Spoken old_voice, new_voice;
        // Both voices share one try: if either fails, the person is left out of both tallies, and
        // before and after always cover the same people.
        try {
            old_voice = speak_for(before, recognizer, entry.reference, words);
            new_voice = speak_for(after, recognizer, entry.reference, words);
        } catch (const std::exception& error) {
            // A reference the server refuses is reported, not judged.
            std::fprintf(stderr, "  %-9s %-30s %4zu  refused: %s\n", set.c_str(), name.c_str(), own, error.what());
            rows.push_back({{"set", set}, {"person", name}, {"own_rank", own}, {"refused", error.what()}});
            continue;
        }
        const std::size_t rank_before = SpeakerJudge::rank_of(judge.rank(old_voice.sentences), name);
        // Kept as a variable because judged_as below refers to its first entry, the speaker the
        // judge finds closest.
        const auto ranking_after = judge.rank(new_voice.sentences);
        const std::size_t rank_after = SpeakerJudge::rank_of(ranking_after, name);
        const std::string& judged_as = ranking_after.front().speaker;
        // The reference's own words read in the matched voice: the conversion on the speech it learned from
        // (0 without words).
        const std::size_t rank_reading =
            new_voice.reading.samples.empty() ? 0 : SpeakerJudge::rank_of(judge.rank({new_voice.reading}), name);

        const auto dir = outputs / slug(name);
        std::filesystem::create_directories(dir);
        write_wav(entry.reference, dir / "reference.wav");
        // One index serves both voices, since speak_for returns either all sentences or an
        // exception.
        for (std::size_t i = 0; i < new_voice.sentences.size(); ++i) {
            write_wav(new_voice.sentences[i], dir / ("after-" + std::to_string(i + 1) + ".wav"));
            write_wav(old_voice.sentences[i], dir / ("before-" + std::to_string(i + 1) + ".wav"));
        }
        // Both pictures are resampled to 16 kHz and drawn at the same size, so their frequency
        // axes agree side by side. a.png and b.png are scratch files, overwritten for each person;
        // && stops at the first step that fails.
        run_tool("sox '" + (dir / "reference.wav").string() + "' -n rate 16k spectrogram -x 600 -y 257 -t reference -o '" +
                 (work_dir / "a.png").string() + "' && sox '" + (dir / "after-1.wav").string() +
                 "' -n rate 16k spectrogram -x 600 -y 257 -t 'after, sentence 1' -o '" + (work_dir / "b.png").string() +
                 "' && convert '" + (work_dir / "a.png").string() + "' '" + (work_dir / "b.png").string() + "' +append '" +
                 (dir / "spectrograms.png").string() + "'");

        // The first person of a set creates a zeroed tally. Refused people do not get this far, so
        // they lower no rate.
        Tally& tally = tallies[set];
        ++tally.people;
        tally.own += own == 1;
        tally.before += rank_before == 1;
        tally.after += rank_after == 1;
        tally.errors_before += old_voice.errors;
        tally.errors_after += new_voice.errors;
        // Added once for each person, because `words` also grows by the same six sentences each
        // time: with 4 errors in 40 words, three people give 12/120, still 10 %.
        tally.default_errors += default_errors_six;
        tally.words += new_voice.words;
        tally.cpu.push_back(new_voice.cpu_per_sentence);
        const double wer_before = double(old_voice.errors) / double(old_voice.words);
        const double wer_after = double(new_voice.errors) / double(new_voice.words);
        // The judged name is cut to 16 characters to keep the columns aligned; the stored row has
        // it whole.
        std::fprintf(stderr, "  %-9s %-30s %4zu %6zu %5zu %4zu %-16.16s %4.0f%% %4.0f%% %6s %6s %5.2f  %s\n", set.c_str(),
                     name.c_str(), own, rank_before, rank_after, rank_reading, judged_as.c_str(), 100 * wer_before,
                     100 * wer_after, shown(old_voice.distance).c_str(), shown(new_voice.distance).c_str(),
                     new_voice.cpu_per_sentence, new_voice.backend.c_str());
        rows.push_back({{"set", set}, {"person", name}, {"words_heard", words}, {"own_rank", own}, {"rank_before", rank_before},
                        {"rank_after", rank_after}, {"rank_reading", rank_reading}, {"judged_as_after", judged_as},
                        {"wer_before", wer_before}, {"wer_after", wer_after},
                        {"distance_before", json_of(old_voice.distance)}, {"distance_after", json_of(new_voice.distance)},
                        {"cpu_per_sentence", new_voice.cpu_per_sentence}, {"backend", new_voice.backend}});
    }
    nlohmann::json summary = nlohmann::json::object();
    for (const auto& [set, tally] : tallies) {
        // A tally exists only once a person was counted, so `people` is at least 1 here.
        const double own = double(tally.own) / double(tally.people), after_rate = double(tally.after) / double(tally.people);
        const double wer_after = double(tally.errors_after) / double(tally.words);
        const double wer_default = double(tally.default_errors) / double(tally.words);
        // All four must hold. If 9 of 10 people are identified by their own recordings, the speech
        // needs 0.80 * 0.9 = 0.72, so 8 of 10 pass and 7 do not. The CPU limit applies to the
        // slowest person's median, not to a mean over the set.
        const bool goals = own >= judge_goal && after_rate >= likeness_goal * own && wer_after <= wer_default + wer_margin &&
                           maximum(tally.cpu) < cpu_goal_seconds;
        std::fprintf(stderr, "  %s: own recordings identified %zu/%zu, speech before %zu/%zu, after %zu/%zu; WER before %.1f %%, "
                             "after %.1f %%, default %.1f %%; CPU per sentence at most %.2f s; goals %s\n",
                     set.c_str(), tally.own, tally.people, tally.before, tally.people, tally.after, tally.people,
                     100.0 * double(tally.errors_before) / double(tally.words), 100 * wer_after, 100 * wer_default,
                     maximum(tally.cpu), goals ? "met" : "NOT met");
        summary[set] = {{"people", tally.people}, {"own_identified", tally.own}, {"before_identified", tally.before},
                        {"after_identified", tally.after}, {"wer_after", wer_after}, {"wer_default", wer_default},
                        {"goals_met", goals}};
    }
    std::fprintf(stderr, "  outputs and spectrograms: %s\n", outputs.c_str());
    // Refused people appear among the rows with their reason but are not counted in the summary.
    return {{"people", rows}, {"summary", summary}};
}

} // namespace corvina::speech::bench
