#pragma once
// The broad class of each sound a base voice speaks, over the audio it spoke: flite knows its own phones and
// when each ends, so the conversion pairs a moment of new speech with paired moments of the same kind of
// sound rather than with any that merely look alike.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace corvina::speech {

enum class SoundClass : std::uint8_t { vowel, stop, affricate, fricative, sibilant, nasal, approximant, silence };

// flite's US English phone names ("aa", "sh", "pau", …); none for a name it does not use.
std::optional<SoundClass> sound_class_of(std::string_view phone);

// The sounds of one utterance in order, each ending at a share of the audio's length. Shares, not seconds, so
// that the timeline still holds once the audio is played faster or slower. Empty where the engine tells none
// (espeak-ng).
struct SoundTimeline {
    std::vector<std::pair<float, SoundClass>> sounds; // (end as a share of the length, class)

    // The sound at `share` of the length; none on an empty timeline.
    std::optional<SoundClass> at(double share) const;
    // The sound at the centre of analysis frame `index` (analysis_framing.hpp) of audio lasting `seconds`.
    std::optional<SoundClass> at_frame(std::size_t index, double seconds) const;
};

} // namespace corvina::speech
