#pragma once
// The references the synthesis figures are taken on, made at run time from Debian packages: the read
// speech of pocketsphinx-testdata re-pitched with sox (which moves the formants with the pitch, as a
// smaller or larger vocal tract would), cut short or mixed with noise, and espeak-ng voices. They span
// about 70 to 320 Hz. The held-out set is never used to tune the voice matching; report it separately.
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
};

std::vector<TestReference> make_test_references(const std::filesystem::path& dir);

inline const char* set_name(ReferenceSet set) { return set == ReferenceSet::Tuning ? "tuning" : "held-out"; }

} // namespace corvina::speech::bench
