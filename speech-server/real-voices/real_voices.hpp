#pragma once
// Recordings of real people from Debian packages, for measuring the voice on speech nobody tuned it to:
// the speech samples of codec2-examples (Debian 12 only) and the spoken channel names of alsa-utils. Each
// is prepared as a 16-bit WAV, and Praat, the reference tool for pitch, reads its median pitch.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvina::speech::real_voices {

enum class Band { Telephone, Wideband }; // 8 kHz sampled, or 16 kHz and above
enum class Condition { Clean, Noisy };   // noisy: over HF radio
enum class Use { Tuning, HeldOut };      // held-out recordings are never used to tune the voice

struct RealVoice {
    std::string name;    // "woman, telephone band, 3 s"
    std::string speaker; // "woman" or "man"
    Band band;
    Condition condition;
    Use use;
    std::filesystem::path source; // as the package installs it
    double seconds = 0.0;         // the first seconds only; 0 keeps the whole recording
};

// The recordings whose packages are installed, in a fixed order.
std::vector<RealVoice> installed();

// The recording as a 16-bit WAV at its own rate in `dir`, cut to its length; throws when sox fails.
std::filesystem::path prepare(const RealVoice& voice, const std::filesystem::path& dir);

// Praat's median pitch of a WAV file, searched between the two frequencies (To Pitch, autocorrelation);
// none when Praat hears no voiced frame or is not installed.
std::optional<double> praat_median_pitch(const std::filesystem::path& wav, double lowest_hz, double highest_hz);

} // namespace corvina::speech::real_voices
