#pragma once
// Shared pieces of the speech server's benchmark: CPU clocks, summaries and the report.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvina::speech::bench {

// CPU time of the calling thread: the engines do their work in the thread that calls them.
inline double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

inline double maximum(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& file);
// Runs a command line built from the benchmark's own constants; throws when it fails.
void run_tool(const std::string& command_line);

// Word-level edit distance between what was said and what was heard (words separated by white space).
std::size_t word_errors(const std::string& reference, const std::string& hypothesis);
std::size_t word_count(const std::string& text);
// Lower case without punctuation, as the recogniser writes what it hears.
std::string scored_words(const std::string& text);

// Plain everyday sentences whose words the recogniser's dictionary holds; none is a calibration or probe
// sentence. Thirty-two of them: with eight, one reference's WER moved by about three points from chance
// alone, and the default voice's WER was 18 % on the first sixteen but 30 % on sixteen Harvard sentences.
extern const std::vector<std::string> everyday_sentences;

// Each section returns its figures as JSON (samples included, so that a caller can summarise them its
// own way) and prints a readable summary to standard error.
nlohmann::json measure_recognition();
// Each Whisper model whose name holds `only` (all when empty), prepared by the model tool.
nlohmann::json measure_whisper(const std::string& only);
// `only` keeps the references (voices for pace) whose name holds it; all when empty.
nlohmann::json measure_synthesis(const std::filesystem::path& work_dir, const std::string& only);
nlohmann::json measure_pace(const std::string& only);
nlohmann::json measure_health_under_load(const std::filesystem::path& work_dir);
// `only` keeps the judged people whose name holds it or whose set ("tuning", "held-out") it names; everyone is
// still enrolled.
nlohmann::json measure_speakers(const std::filesystem::path& work_dir, const std::string& only);

// The recordings of Debian's pocketsphinx-testdata with their transcription.
inline const std::filesystem::path read_speech_directory = "/usr/share/pocketsphinx/test/data/librivox";

struct Utterance {
    std::string id; // the recording's file name without ".wav"
    std::string text;
};
// Every recording's words; throws when the transcription holds none.
std::vector<Utterance> read_transcription();

} // namespace corvina::speech::bench
