/*
 * Finds the frequency scale that brings a voice's mean cepstrum nearest to a target cepstrum. The
 * frames are thinned once, then a closure measures the distance at a scale, first at 1, then on a
 * coarse grid over the range. A parabola then refines the winner between grid points. Each
 * measurement re-analyses the thinned frames, which is why their number is capped.
 */
#include "engines/classical/tts/formant_search.hpp"

#include <algorithm>

#include "engines/classical/tts/analysis_framing.hpp"
#include "engines/classical/tts/voice_tuning.hpp"

namespace corvina::speech {
namespace {

// The integer division picks the frame before the product turns it into an offset: 10 frames with
// a limit of 4 keep frames 0, 2, 5 and 7.
SpectralFrames evenly_thinned(const SpectralFrames& frames, std::size_t limit) {
    const std::size_t count = frames.frame_count();
    if (count <= limit) return frames;
    SpectralFrames thinned;
    thinned.power.reserve(limit * SpectralFrames::bin_count);
    for (std::size_t i = 0; i < limit; ++i) {
        const auto first = frames.power.begin() + std::ptrdiff_t(i * count / limit * SpectralFrames::bin_count);
        thinned.power.insert(thinned.power.end(), first, first + SpectralFrames::bin_count);
    }
    return thinned;
}

} // namespace

FormantMatch best_formant_scale(const SpectralFrames& voice, const Cepstrum& target, FormantRange range, float target_band_hz) {
    const SpectralFrames frames = evenly_thinned(voice, framing::frames_in(tuning::formant_search_seconds));
    auto distance_at = [&](float scale) { return cepstral_distance(mean_cepstrum(frames, scale, target_band_hz), target); };

    FormantMatch best{.scale = 1.0f, .distance = distance_at(1.0f)};
    // The small tolerance keeps the last grid point when rounding errors in the repeated addition
    // push it just past the end.
    for (float scale = range.lowest; scale <= range.highest + 1e-4f; scale += tuning::coarse_step) {
        if (const float distance = distance_at(scale); distance < best.distance) best = {scale, distance};
    }
    // A parabola through the best point and its two neighbours places the minimum between grid points.
    const float below = best.scale - tuning::coarse_step, above = best.scale + tuning::coarse_step;
    if (below >= range.lowest && above <= range.highest + 1e-4f) {
        const float left = distance_at(below), right = distance_at(above);
        const float curvature = left - 2.0f * best.distance + right;
        if (curvature > 0.0f) {
            const float refined = best.scale + 0.5f * tuning::coarse_step * (left - right) / curvature;
            // The parabola is an estimate, so its scale is measured too and kept only when it
            // beats the grid point.
            if (const float distance = distance_at(refined); distance < best.distance) best = {refined, distance};
        }
    }
    return best;
}

} // namespace corvina::speech
