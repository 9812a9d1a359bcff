/*
 * Locates the installed speech recordings, runs the command-line tools that make further audio,
 * and moves whole files in and out of memory. Failures are thrown as std::runtime_error, so a
 * missing fixture stops a test early.
 */
#include "support/fixtures.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace corvina::speech::testing {

std::filesystem::path read_speech_directory() { return "/usr/share/pocketsphinx/test/data/librivox"; }

std::filesystem::path spoken_recording() {
    return read_speech_directory() / "sense_and_sensibility_01_austen_64kb-0880.wav";
}

void run_tool(const std::string& command_line) {
    if (std::system(command_line.c_str()) != 0) throw std::runtime_error("failed: " + command_line);
}

void convert_with_ffmpeg(const std::filesystem::path& input, const std::string& arguments,
                         const std::filesystem::path& output) {
    // The paths are quoted to stay whole, while arguments is left bare so that the shell splits it
    // into separate options.
    run_tool("ffmpeg -nostdin -loglevel error -y -i '" + input.string() + "' " + arguments + " '" + output.string() + "'");
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream stream(file, std::ios::binary);
    stream << bytes;
    // One check covers both steps, since a stream that failed to open also fails the write.
    if (!stream) throw std::runtime_error("cannot write " + file.string());
}

} // namespace corvina::speech::testing
