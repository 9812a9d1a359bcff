// corvina-speech-bench: the speech server's figures. A readable report goes to standard error; with
// --json the figures, samples included, go to standard output as one JSON object. Naming sections
// (recognition, synthesis, health_under_load, pace, speakers, whisper) takes only those; without names all but
// pace, a study of the base voices rather than a goal, speakers, which needs ktuberling-data and takes long, and
// whisper, which downloads its models on the first run (--only TEXT keeps the models whose name holds TEXT).
// --only TEXT keeps the synthesis references, the pace section's voices and the judged people whose name (or,
// for people, set: "tuning", "held-out") holds TEXT.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "figures.hpp"

namespace corvina::speech::bench {

std::vector<std::uint8_t> read_file(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void run_tool(const std::string& command_line) {
    if (std::system(command_line.c_str()) != 0) throw std::runtime_error("failed: " + command_line);
}

} // namespace corvina::speech::bench

int main(int argc, char** argv) {
    using namespace corvina::speech::bench;
    std::string only;
    using Section = std::function<nlohmann::json(const std::filesystem::path&)>;
    const std::map<std::string_view, Section> sections{
        {"recognition", [](const std::filesystem::path&) { return measure_recognition(); }},
        {"synthesis", [&only](const std::filesystem::path& work_dir) { return measure_synthesis(work_dir, only); }},
        {"health_under_load", &measure_health_under_load},
        {"pace", [&only](const std::filesystem::path&) { return measure_pace(only); }},
        {"speakers", [&only](const std::filesystem::path& work_dir) { return measure_speakers(work_dir, only); }},
        {"whisper", [&only](const std::filesystem::path&) { return measure_whisper(only); }},
    };
    bool json_output = false;
    std::vector<std::string_view> chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--json") json_output = true;
        else if (argument == "--only" && i + 1 < argc) only = argv[++i];
        else if (sections.contains(argument)) chosen.push_back(argument);
        else {
            std::cerr << "usage: corvina-speech-bench [--json] [--only TEXT] [recognition|synthesis|health_under_load|pace|speakers|whisper]...\n";
            return 2;
        }
    }
    if (chosen.empty())
        for (const auto& [name, section] : sections)
            if (name != "pace" && name != "speakers" && name != "whisper") chosen.push_back(name);

    std::string pattern = (std::filesystem::temp_directory_path() / "corvina-speech-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::cerr << "corvina-speech-bench: cannot create a temporary directory\n";
        return 1;
    }
    const std::filesystem::path work_dir = pattern;
    int status = 0;
    try {
        nlohmann::json figures = nlohmann::json::object();
        for (const auto name : chosen) figures[std::string(name)] = sections.at(name)(work_dir);
        if (json_output) std::cout << figures.dump(2) << "\n";
    } catch (const std::exception& error) {
        std::cerr << "corvina-speech-bench: " << error.what() << "\n";
        status = 1;
    }
    std::filesystem::remove_all(work_dir);
    return status;
}
