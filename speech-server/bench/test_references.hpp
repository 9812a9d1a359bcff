#pragma once
// The references the synthesis figures are taken on, made at run time from Debian packages: the read
// speech of pocketsphinx-testdata re-pitched with sox (which moves the formants with the pitch, as a
// smaller or larger vocal tract would), cut short or mixed with noise, and espeak-ng voices, spanning
// about 70 to 320 Hz; then the recordings of real people that are installed (real_voices.hpp), whose
// names start with "real". The held-out set is never used to tune the voice matching; report it separately.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvina::speech::bench {

enum class ReferenceSet { Tuning, HeldOut };

struct TestReference {
    std::string name;
    ReferenceSet set;
    std::filesystem::path file;
    // Syllables a second of speaking, from the words the reference says and its clean recording; none for
    // a clip, whose words are not known.
    std::optional<double> syllable_rate;
    // Praat's median pitch of a real person's recording, the truth its pitch figures are held to.
    std::optional<double> praat_pitch_hz;

    bool real() const { return praat_pitch_hz.has_value(); }
};

std::vector<TestReference> make_test_references(const std::filesystem::path& dir);

inline std::string set_name(const TestReference& reference) {
    return std::string(reference.real() ? "real " : "") + (reference.set == ReferenceSet::Tuning ? "tuning" : "held-out");
}

} // namespace corvina::speech::bench
