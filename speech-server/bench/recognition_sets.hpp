#pragma once
// Real recordings with their words, from Debian packages, for the recognisers' figures, split by person into
// tuning and held-out sets before any figure was seen: the model and its settings are chosen on the tuning
// sets only.
//   clean read speech:  pocketsphinx-testdata's LibriVox reader (tuning); Asterisk's English prompts as
//                       recorded wideband, G.722 (held-out)
//   telephone band:     the LibriVox reader through a telephone channel, 300-3400 Hz, 8 kHz mu-law (tuning);
//                       Asterisk's English telephone prompts, 8 kHz (held-out)
//   other languages:    Asterisk's Mexican Spanish prompts (tuning); its Canadian French, Italian and Russian
//                       prompts, each another person (held-out)
#include <filesystem>
#include <string>
#include <vector>

namespace corvina::speech::bench {

enum class RecognitionKind { CleanSpeech, TelephoneBand, OtherLanguage };

struct RecognitionClip {
    std::filesystem::path file; // any format the server reads, once prepared
    std::string words;          // what is said
};

struct RecognitionSet {
    std::string name;
    bool held_out;
    RecognitionKind kind;
    std::string language; // ISO 639-1, as the recogniser answers it
    std::vector<RecognitionClip> clips;
};

// The sets whose packages are installed; each recording prepared (decoded, passed through the telephone
// channel) into `work_dir` first.
std::vector<RecognitionSet> installed_recognition_sets(const std::filesystem::path& work_dir);

} // namespace corvina::speech::bench
