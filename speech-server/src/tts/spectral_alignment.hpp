#pragma once
// Which moments of two recordings of the same words belong together: dynamic time warping over their
// mel-cepstra, each taken about its own mean so that the two voices' overall timbres do not count.
#include <cstddef>
#include <span>
#include <vector>

#include "tts/mel_cepstrum.hpp"

namespace corvina::speech {

struct AlignedFrames {
    std::size_t first, second; // frame indices into the two sequences
    float distance;            // between the two mean-free cepstra
};

struct Alignment {
    std::vector<AlignedFrames> path; // in time order, from both starts to both ends
    float mean_distance = 0.0f;      // along the path: low when the two say the same thing
};

// The cheapest monotonic path through the two sequences that stays within `band` (a fraction of the longer
// one) of the diagonal, as recordings of the same words keep roughly in step. Empty when either is empty.
Alignment align_frames(std::span<const Cepstrum> first, std::span<const Cepstrum> second, float band);

// The steps of the path whose distance lies at or below the given quantile of the path's distances: the
// pairs matched with confidence.
std::vector<AlignedFrames> confident_steps(const Alignment& alignment, float quantile);

} // namespace corvina::speech
