#pragma once
// Which moments of two recordings of the same words belong together: dynamic time warping over their
// mel-cepstra, each taken about its own mean so that the two voices' overall timbres do not count.
#include <cstddef>
#include <span>
#include <vector>

#include "engines/classical/tts/mel_cepstrum.hpp"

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

// The steps of the path that keep in step: over `reach` steps either side, both recordings move on, neither
// more than `largest_slope` times as fast as the other. Where one recording stands still while the other
// moves on, the path is bridging what one of them lacks (a word, a pause), and its pairs say nothing.
// A pair's distance is no measure of confidence: two voices differ most in exactly the sounds worth learning.
std::vector<AlignedFrames> confident_steps(const Alignment& alignment, std::size_t reach, float largest_slope);

} // namespace corvina::speech
