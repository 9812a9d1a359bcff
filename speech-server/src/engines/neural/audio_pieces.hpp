#pragma once
// Whisper hears at most 30 s at a time: longer audio is cut into pieces, each cut at the quietest moment
// shortly before the piece would grow too long, so that no word is cut in two where a pause can be had.
#include <cstddef>
#include <span>
#include <vector>

namespace corvina::speech {

struct PieceLimits {
    std::size_t longest = 0;       // samples in a piece at most
    std::size_t search = 0;        // how far before `longest` a quieter cut is looked for
    std::size_t quiet_window = 0;  // samples over which quietness is measured
};

// Sherpa's Whisper front end takes a little under 30 s (2950 frames of 10 ms); 5 s covers a sentence's pause.
PieceLimits whisper_piece_limits(int sample_rate);

// Consecutive pieces that together are the whole of `samples`; one piece when it is short enough.
std::vector<std::span<const float>> cut_into_pieces(std::span<const float> samples, const PieceLimits& limits);

} // namespace corvina::speech
