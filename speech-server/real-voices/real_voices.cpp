/*
 * Lists the recordings found on this machine, converts them with sox and measures their pitch with
 * Praat, both run as shell commands. A caller takes a voice from installed, passes it to prepare,
 * and may hand the resulting WAV to praat_median_pitch. A sox failure throws, while a Praat
 * failure gives an empty result.
 */
#include "real_voices.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <unistd.h>

namespace corvina::speech::real_voices {
namespace {

const std::filesystem::path codec2 = "/usr/share/codec2";
const std::filesystem::path alsa_sounds = "/usr/share/sounds/alsa";

// Distinct speakers: a recording's other takes (f2400, m2400, hts, cross) would only weigh the same voice twice.
const std::vector<RealVoice> catalogue{
    {"woman, wideband, 11 s", "woman", Band::Wideband, Condition::Clean, Use::Tuning, codec2 / "raw/speech_orig_16k.wav"},
    {"woman, telephone band, 3 s", "woman", Band::Telephone, Condition::Clean, Use::Tuning, codec2 / "wav/hts2a.wav"},
    {"man, telephone band, 3 s", "man", Band::Telephone, Condition::Clean, Use::Tuning, codec2 / "wav/hts1a.wav"},
    {"man, telephone band, 4 s", "man", Band::Telephone, Condition::Clean, Use::Tuning, codec2 / "wav/mmt1.wav"},
    {"man, HF radio, 14 s", "man", Band::Telephone, Condition::Noisy, Use::Tuning, codec2 / "wav/vk5qi.wav"},
    {"woman, wideband 48 kHz, 1.4 s", "woman", Band::Wideband, Condition::Clean, Use::Tuning, alsa_sounds / "Front_Center.wav"},
    {"woman, telephone band, 1.6 s", "woman", Band::Telephone, Condition::Clean, Use::HeldOut, codec2 / "wav/forig.wav"},
    {"woman, wideband, 1 s", "woman", Band::Wideband, Condition::Clean, Use::HeldOut, codec2 / "wav/wia_16kHz.wav"},
    {"man, telephone band, 2 s", "man", Band::Telephone, Condition::Clean, Use::HeldOut, codec2 / "wav/morig.wav"},
    {"deep man, telephone band, 2.5 s", "man", Band::Telephone, Condition::Clean, Use::HeldOut, codec2 / "wav/big_dog.wav"},
    {"man, HF radio, 10 s", "man", Band::Telephone, Condition::Noisy, Use::HeldOut, codec2 / "wav/ve9qrp.wav", 10.0},
};

// pclose also waits for the command to end, which praat_median_pitch relies on before it deletes
// the script.
struct PipeCloser {
    void operator()(FILE* pipe) const { pclose(pipe); }
};

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Praat reads its script from a file and prints the median, or "--undefined--" without voiced frames.
constexpr const char* median_script = R"(form Median pitch
    sentence file
    positive floor
    positive ceiling
endform
Read from file: file$
To Pitch: 0, floor, ceiling
median = Get quantile: 0, 0, 0.5, "Hertz"
writeInfoLine: median
)";

} // namespace

std::vector<RealVoice> installed() {
    std::vector<RealVoice> found;
    // A missing package only shortens the list; it is not an error.
    for (const RealVoice& voice : catalogue)
        if (std::filesystem::exists(voice.source)) found.push_back(voice);
    return found;
}

std::filesystem::path prepare(const RealVoice& voice, const std::filesystem::path& dir) {
    // The output is named after the source without its folder, so catalogue entries need distinct
    // file names or one would overwrite another.
    const auto file = dir / (voice.source.stem().string() + ".wav");
    std::string command = "sox " + quoted(voice.source) + " -b 16 " + quoted(file);
    if (voice.seconds > 0) command += " trim 0 " + std::to_string(voice.seconds);
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    return file;
}

std::optional<double> praat_median_pitch(const std::filesystem::path& wav, double lowest_hz, double highest_hz) {
    // The process id keeps two programs running at once from sharing a script; calls within one
    // process must not overlap.
    const auto script =
        std::filesystem::temp_directory_path() / ("corvina-praat-median-" + std::to_string(getpid()) + ".praat");
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before Praat starts.
    std::ofstream(script) << median_script;
    // Praat takes a relative file name as relative to the script, so the file goes in absolute.
    const std::string command = "praat --run " + quoted(script) + " " + quoted(std::filesystem::absolute(wav)) + " " +
                                std::to_string(lowest_hz) + " " + std::to_string(highest_hz) + " 2>/dev/null";
    std::unique_ptr<FILE, PipeCloser> output(popen(command.c_str(), "r"));
    // popen starts a shell, so a missing Praat does not show here but as empty output further
    // down.
    if (!output) return std::nullopt;
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, output.get()) != nullptr;
    // Closing the pipe waits for Praat, so the script is removed only once it is no longer needed.
    output.reset();
    std::filesystem::remove(script);
    if (!read) return std::nullopt;
    char* end = nullptr;
    const double hz = std::strtod(line, &end);
    // For "--undefined--" strtod converts nothing and leaves end at the start of the line.
    if (end == line || hz <= 0) return std::nullopt;
    return hz;
}

} // namespace corvina::speech::real_voices
