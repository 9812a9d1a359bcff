/*
 * Turns the transcription file into pairs of recording name and spoken words, which
 * measure_recognition uses to find each recording and to score what was heard.
 */
#include <fstream>

#include "figures.hpp"

namespace corvina::speech::bench {

// Lines such as "<s> he was not an ill disposed young man </s> (sense_and_sensibility_01_austen_64kb-0880)".
std::vector<Utterance> read_transcription() {
    std::ifstream file(read_speech_directory / "transcription");
    std::vector<Utterance> utterances;
    for (std::string line; std::getline(file, line);) {
        const auto text_start = line.find("<s>"), text_end = line.find("</s>");
        // The search for the bracket starts at the end tag, so one among the words is not taken
        // for the id; with no end tag it finds nothing and the line is skipped.
        const auto id_start = line.find('(', text_end), id_end = line.rfind(')');
        if (text_start == std::string::npos || text_end == std::string::npos || id_start == std::string::npos ||
            id_end == std::string::npos || id_end < id_start)
            continue;
        const std::string words = line.substr(text_start + 3, text_end - text_start - 3);
        utterances.push_back({line.substr(id_start + 1, id_end - id_start - 1), words});
    }
    // A file that cannot be opened yields no lines and ends here too.
    if (utterances.empty()) throw std::runtime_error("no transcription in " + read_speech_directory.string());
    return utterances;
}

} // namespace corvina::speech::bench
