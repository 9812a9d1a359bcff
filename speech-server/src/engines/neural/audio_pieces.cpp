/*
 * Cuts long audio into consecutive pieces, each ending at the quietest window found shortly before
 * the length limit. The pieces are views into the caller's samples, which must outlive them.
 */
#include "engines/neural/audio_pieces.hpp"

#include <algorithm>
#include <limits>

namespace corvina::speech {
namespace {

double energy(std::span<const float> window) {
    double sum = 0;
    for (const float sample : window) sum += double(sample) * sample;
    return sum;
}

// Where in [first, last) a window of `width` samples is quietest: its middle, the latest of equals, so that
// a piece stays as long as the pause allows.
std::size_t quietest_cut(std::span<const float> samples, std::size_t first, std::size_t last, std::size_t width) {
    // Windows overlap by half, so a pause lying across the edge of one window is still caught by
    // the next.
    const std::size_t step = std::max<std::size_t>(1, width / 2);
    // Stays the cut when no window fits the range.
    std::size_t best = last;
    double best_energy = std::numeric_limits<double>::infinity();
    for (std::size_t start = first; start + width <= last; start += step) {
        const double here = energy(samples.subspan(start, width));
        if (here <= best_energy) {
            best_energy = here;
            best = start + width / 2;
        }
    }
    return best;
}

} // namespace

PieceLimits whisper_piece_limits(int sample_rate) {
    const auto rate = std::size_t(sample_rate);
    // At 16 kHz: pieces of up to 464000 samples, a search over the last 80000 and windows of 320,
    // which is 20 ms.
    return {.longest = rate * 29, .search = rate * 5, .quiet_window = rate / 50};
}

std::vector<std::span<const float>> cut_into_pieces(std::span<const float> samples, const PieceLimits& limits) {
    std::vector<std::span<const float>> pieces;
    std::size_t start = 0;
    while (samples.size() - start > limits.longest) {
        const std::size_t last = start + limits.longest;
        // Searching back over at most half the limit keeps pieces from getting tiny; at Whisper's
        // limits a cut falls 24 to 29 s in.
        const std::size_t first = last - std::min(limits.search, limits.longest / 2);
        std::size_t cut = quietest_cut(samples, first, last, std::max<std::size_t>(1, limits.quiet_window));
        if (cut <= start) cut = last;
        pieces.push_back(samples.subspan(start, cut - start));
        start = cut;
    }
    // Empty input still yields one empty piece.
    if (start < samples.size() || pieces.empty()) pieces.push_back(samples.subspan(start));
    return pieces;
}

} // namespace corvina::speech
