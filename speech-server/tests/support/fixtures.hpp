#pragma once
// Audio fixtures made at test time with ffmpeg, sox and espeak-ng, and the recordings of Debian's
// pocketsphinx-testdata.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace corvina::speech::testing {

// "he was not an ill disposed young man", read by a man, 16 kHz mono WAV, about 3 s.
std::filesystem::path spoken_recording();
// The directory of the read-speech recordings with their "transcription" and "fileids" files.
std::filesystem::path read_speech_directory();

// Runs a shell command line built from trusted test constants; throws when it fails.
void run_tool(const std::string& command_line);

// ffmpeg -i input [arguments] output, quietly.
void convert_with_ffmpeg(const std::filesystem::path& input, const std::string& arguments,
                         const std::filesystem::path& output);

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& file);
void write_bytes(const std::filesystem::path& file, const std::string& bytes);

} // namespace corvina::speech::testing
