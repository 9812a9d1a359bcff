#pragma once
// People with several recordings each, from Debian packages, for judging whose voice speech sounds like:
// the spoken words of ktuberling-data (one person per language), the spoken letters and syllables of
// klettres-data (one person per language), the alsa-utils channel names, the read speech of
// pocketsphinx-testdata and the longer recordings of codec2-examples (Debian 12 only). Each
// person gives a reference of about six seconds of speech and three other recordings of about three (each
// file cut to its speech); people with too little speech for that train the judge's background model only.
#include <filesystem>
#include <string>
#include <vector>

namespace corvina::speech::real_voices {

// Held-out people never tune the voice. The fresh ones came later, once the first held-out people had
// been looked at more than once: each configuration meets them only after it was chosen.
enum class Role { Background, Tuning, HeldOut, FreshHeldOut };

// A stretch of a recording: the whole file, or `seconds` from `start` (0 seconds for the rest).
struct Clip {
    std::filesystem::path file;
    double start = 0.0, seconds = 0.0;
};

struct Person {
    std::string name;      // "ktuberling ru", "codec2 vk5qi"
    Role role;
    std::vector<Clip> reference;           // one recording made of these clips
    std::vector<std::vector<Clip>> others; // the person's other recordings
};

// The people whose packages are installed, in a fixed order.
std::vector<Person> installed_people();

// The clips joined into one 16-bit mono WAV at 16 kHz in `file` (FFmpeg reads, sox joins); throws when
// either fails.
void join_clips(const std::vector<Clip>& clips, const std::filesystem::path& file);

} // namespace corvina::speech::real_voices
