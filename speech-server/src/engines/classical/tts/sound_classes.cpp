/*
 * Maps flite's phone names to broad sound classes and finds which class is sounding at a given
 * moment of an utterance. A frame index becomes the time of the frame's centre, then a share of
 * the audio's length, and the first sound ending at or after that share is the answer.
 */
#include "engines/classical/tts/sound_classes.hpp"

#include <algorithm>
#include <array>

#include "engines/classical/tts/analysis_framing.hpp"

namespace corvina::speech {

std::optional<SoundClass> sound_class_of(std::string_view phone) {
    using enum SoundClass;
    static constexpr std::array<std::pair<std::string_view, SoundClass>, 40> classes{{
        {"aa", vowel}, {"ae", vowel}, {"ah", vowel}, {"ao", vowel}, {"aw", vowel}, {"ax", vowel}, {"ay", vowel},
        {"eh", vowel}, {"er", vowel}, {"ey", vowel}, {"ih", vowel}, {"iy", vowel}, {"ow", vowel}, {"oy", vowel},
        {"uh", vowel}, {"uw", vowel}, {"b", stop}, {"d", stop}, {"g", stop}, {"k", stop}, {"p", stop}, {"t", stop},
        {"ch", affricate}, {"jh", affricate}, {"dh", fricative}, {"f", fricative}, {"hh", fricative},
        {"th", fricative}, {"v", fricative}, {"s", sibilant}, {"sh", sibilant}, {"z", sibilant}, {"zh", sibilant},
        {"m", nasal}, {"n", nasal}, {"ng", nasal}, {"l", approximant}, {"r", approximant}, {"w", approximant},
        {"y", approximant},
    }};
    if (phone == "pau") return silence;
    const auto found = std::find_if(classes.begin(), classes.end(), [&](const auto& entry) { return entry.first == phone; });
    if (found == classes.end()) return std::nullopt;
    return found->second;
}

std::optional<SoundClass> SoundTimeline::at(double share) const {
    if (sounds.empty()) return std::nullopt;
    // The end of a sound still belongs to it: with ends at 0.25 and 1.0, a share of 0.25 gives the
    // first sound and 0.26 the second. The search relies on the ends rising.
    const auto found = std::find_if(sounds.begin(), sounds.end(), [&](const auto& sound) { return share <= sound.first; });
    // A share past the last end takes the last sound's class rather than none.
    return found == sounds.end() ? sounds.back().second : found->second;
}

std::optional<SoundClass> SoundTimeline::at_frame(std::size_t index, double seconds) const {
    return at(framing::centre_seconds(index) / seconds);
}

} // namespace corvina::speech
