// corvina-speech-bench: the speech server's figures. A readable report goes to standard error; with
// --json the figures, samples included, go to standard output as one JSON object. Naming sections
// (recognition, synthesis, health_under_load, pace, speakers) takes only those; without names all but pace,
// a study of the base voices rather than a goal, and speakers, which needs ktuberling-data and takes long.
// --only TEXT keeps the synthesis references, the pace section's voices and the judged people whose name (or,
// for people, set: "tuning", "held-out") holds TEXT. --asr-model, --model-dir and --neural-threads choose the
// neural recogniser that the recognition section measures beside the classical one, as the server's options do.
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
    corvina::speech::ServerOptions engines;
    using Section = std::function<nlohmann::json(const std::filesystem::path&)>;
    const std::map<std::string_view, Section> sections{
        {"recognition", [&engines](const std::filesystem::path& work_dir) { return measure_recognition(work_dir, engines); }},
        {"synthesis", [&only](const std::filesystem::path& work_dir) { return measure_synthesis(work_dir, only); }},
        {"health_under_load", &measure_health_under_load},
        {"pace", [&only](const std::filesystem::path&) { return measure_pace(only); }},
        {"speakers", [&only](const std::filesystem::path& work_dir) { return measure_speakers(work_dir, only); }},
    };
    bool json_output = false;
    std::vector<std::string_view> chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--json") json_output = true;
        else if (argument == "--only" && i + 1 < argc) only = argv[++i];
        else if (argument == "--asr-model" && i + 1 < argc) engines.asr_model = argv[++i];
        else if (argument == "--model-dir" && i + 1 < argc) engines.model_dir = argv[++i];
        else if (argument == "--neural-threads" && i + 1 < argc) engines.neural_threads = std::atoi(argv[++i]);
        else if (sections.contains(argument)) chosen.push_back(argument);
        else {
            std::cerr << "usage: corvina-speech-bench [--json] [--only TEXT] [--asr-model REPO] [--model-dir DIR] "
                         "[--neural-threads N] [recognition|synthesis|health_under_load|pace|speakers]...\n";
            return 2;
        }
    }
    if (chosen.empty())
        for (const auto& [name, section] : sections)
            if (name != "pace" && name != "speakers") chosen.push_back(name);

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
