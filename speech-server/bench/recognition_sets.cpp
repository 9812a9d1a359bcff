/*
 * Gathers the recordings with known words on which the recognisers are measured, as sets marked
 * tuning or held-out. Each set is built from a list of names and texts: a transcription for the
 * LibriVox reader, a gzipped prompt listing for each Asterisk language. Recordings that need
 * decoding or a telephone channel are converted by ffmpeg into the work directory, which must
 * exist; the rest are used where they are installed. A missing Asterisk listing or sound file
 * makes a set smaller or empty, not an error, and empty sets are reported and dropped at the end.
 */
#include "recognition_sets.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "figures.hpp"

namespace corvina::speech::bench {
namespace {

const std::filesystem::path asterisk_sounds = "/usr/share/asterisk/sounds";
const std::filesystem::path asterisk_docs = "/usr/share/doc";
// An upper limit: sound files that are missing are not replaced by other prompts.
constexpr std::size_t prompts_per_set = 30;
constexpr std::size_t fewest_words = 3;

struct Prompt {
    std::string name, words;
};

// "agent-loggedoff: Agent Logged off." lines of a gzipped core-sounds-LANG.txt; descriptions of tones
// ("[beep]") and prompts of one or two words left out.
std::vector<Prompt> asterisk_prompts(const std::string& language, const std::filesystem::path& work_dir) {
    // For "en" this is /usr/share/doc/asterisk-core-sounds-en/core-sounds-en.txt.gz.
    const auto listing = asterisk_docs / ("asterisk-core-sounds-" + language) / ("core-sounds-" + language + ".txt.gz");
    // No listing gives no prompts, then an empty set, which installed_recognition_sets reports as
    // not installed.
    if (!std::filesystem::exists(listing)) return {};
    const auto text = work_dir / ("core-sounds-" + language + ".txt");
    run_tool("gzip -dc '" + listing.string() + "' > '" + text.string() + "'");
    std::ifstream file(text);
    std::vector<Prompt> prompts;
    for (std::string line; std::getline(file, line);) {
        // The first ": " separates name and words, so a later one stays in the words. Lines
        // starting with ';' and lines without the separator are skipped.
        const auto colon = line.find(": ");
        if (line.empty() || line[0] == ';' || colon == std::string::npos) continue;
        const std::string name = line.substr(0, colon), words = line.substr(colon + 2);
        // A name with a slash lies in a subdirectory; prepared() turns names into plain file names
        // in the work directory, so these are left out.
        if (name.find('/') != std::string::npos || words.find('[') != std::string::npos) continue;
        if (word_count(words) < fewest_words) continue;
        prompts.push_back({name, words});
    }
    return prompts;
}

// An even spread over the listing, the same every run.
std::vector<Prompt> spread(std::vector<Prompt> prompts, std::size_t count) {
    if (prompts.size() <= count) return prompts;
    std::vector<Prompt> chosen;
    // Multiplying before dividing keeps the steps even: of 100 prompts, 30 are taken at 0, 3, 6,
    // 10 and so on up to 96. As there are more prompts than places, no index comes twice.
    for (std::size_t i = 0; i < count; ++i) chosen.push_back(prompts[i * prompts.size() / count]);
    return chosen;
}

std::filesystem::path prepared(const std::filesystem::path& work_dir, const std::string& name) {
    return work_dir / (name + ".wav");
}

// Prompts are chosen by language before the voice's files are looked for, so the wideband and
// telephone English sets draw on the same 30 prompts.
RecognitionSet asterisk_set(const std::string& name, bool held_out, RecognitionKind kind, const std::string& language,
                            const std::string& voice, const std::string& extension, const std::filesystem::path& work_dir) {
    RecognitionSet set{name, held_out, kind, language, {}};
    for (const auto& prompt : spread(asterisk_prompts(language, work_dir), prompts_per_set)) {
        const auto file = asterisk_sounds / voice / (prompt.name + extension);
        if (!std::filesystem::exists(file)) continue;
        // WAV files are used in place; any other extension is decoded as G.722.
        if (extension == ".wav") {
            set.clips.push_back({file, prompt.words});
            continue;
        }
        // G.722 files are raw codec data, without a header to recognise them by.
        const auto wav = prepared(work_dir, voice + "-" + prompt.name);
        run_tool("ffmpeg -v error -y -f g722 -i '" + file.string() + "' '" + wav.string() + "'");
        set.clips.push_back({wav, prompt.words});
    }
    return set;
}

// Both variants are tuning sets with the same utterances and words, so a difference between their
// error rates comes from the channel.
RecognitionSet librivox_set(bool telephone, const std::filesystem::path& work_dir) {
    RecognitionSet set{telephone ? "LibriVox reader, telephone channel" : "LibriVox reader, clean", false,
                       telephone ? RecognitionKind::TelephoneBand : RecognitionKind::CleanSpeech, "en", {}};
    for (const auto& utterance : read_transcription()) {
        auto file = read_speech_directory / (utterance.id + ".wav");
        if (telephone) {
            const auto channel = prepared(work_dir, utterance.id + "-telephone");
            // -y overwrites the file of an earlier run; without it ffmpeg would ask or stop.
            run_tool("ffmpeg -v error -y -i '" + file.string() +
                     "' -af highpass=f=300,lowpass=f=3400 -ar 8000 -c:a pcm_mulaw '" + channel.string() + "'");
            file = channel;
        }
        set.clips.push_back({file, utterance.text});
    }
    return set;
}

} // namespace

std::vector<RecognitionSet> installed_recognition_sets(const std::filesystem::path& work_dir) {
    // This set stays first: measure_recognition takes the first clip of the first set for the
    // first answer and for the server's memory.
    std::vector<RecognitionSet> sets{librivox_set(false, work_dir), librivox_set(true, work_dir)};
    sets.push_back(asterisk_set("Asterisk English prompts, wideband", true, RecognitionKind::CleanSpeech, "en",
                                "en_US_f_Allison", ".g722", work_dir));
    sets.push_back(asterisk_set("Asterisk English prompts, telephone", true, RecognitionKind::TelephoneBand, "en",
                                "en_US_f_Allison", ".wav", work_dir));
    sets.push_back(asterisk_set("Asterisk Spanish prompts", false, RecognitionKind::OtherLanguage, "es",
                                "es_MX_f_Allison", ".wav", work_dir));
    sets.push_back(asterisk_set("Asterisk French prompts", true, RecognitionKind::OtherLanguage, "fr", "fr_CA_f_June",
                                ".wav", work_dir));
    sets.push_back(asterisk_set("Asterisk Italian prompts", true, RecognitionKind::OtherLanguage, "it", "it_IT_m_Carlo",
                                ".wav", work_dir));
    sets.push_back(asterisk_set("Asterisk Russian prompts", true, RecognitionKind::OtherLanguage, "ru",
                                "ru_RU_f_IvrvoiceRU", ".wav", work_dir));
    std::erase_if(sets, [](const RecognitionSet& set) {
        if (!set.clips.empty()) return false;
        std::fprintf(stderr, "  (%s: not installed)\n", set.name.c_str());
        return true;
    });
    return sets;
}

} // namespace corvina::speech::bench
