/*
 * Estimates how fast someone speaks from the loudness of short frames. syllable_rate counts voiced
 * peaks in a smoothed loudness envelope and divides them by the time spent speaking, which is
 * measured on the unsmoothed loudness. speaking_seconds gives that time alone, with its own limit
 * on the pauses it bridges.
 */
#include "engines/classical/tts/speaking_rate.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engines/classical/tts/analysis_framing.hpp"
#include "engines/classical/tts/voice_tuning.hpp"

namespace corvina::speech {
namespace {

// Syllable nuclei as peaks of the loudness envelope: every syllable has a vowel, loudest at its middle,
// and the consonants between two vowels dip the loudness. A peak counts when it is voiced, loud enough
// and set apart from the previous nucleus by a dip; smoothing first keeps one vowel one peak.
constexpr std::size_t smoothing_frames = framing::frames_in(tuning::loudness_smoothing_seconds);
constexpr std::size_t longest_bridged_gap = framing::frames_in(tuning::longest_bridged_pause_seconds);
constexpr std::size_t longest_articulation_gap = framing::frames_in(tuning::longest_articulation_pause_seconds);

// A centred moving average. Near either end the window shrinks and the divisor with it, so the
// edge frames are not pulled towards zero.
std::vector<float> smoothed(const std::vector<float>& values) {
    std::vector<float> out(values.size());
    const std::size_t half = smoothing_frames / 2;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t first = i >= half ? i - half : 0, last = std::min(values.size(), i + half + 1);
        double sum = 0.0;
        for (std::size_t j = first; j < last; ++j) sum += values[j];
        out[i] = float(sum / double(last - first));
    }
    return out;
}

// Frames that belong to speaking: loud enough, or inside a short pause between loud frames.
std::size_t speaking_frames(const std::vector<float>& loudness, std::size_t longest_gap = longest_bridged_gap) {
    if (loudness.empty()) return 0;
    const float active_floor = *std::max_element(loudness.begin(), loudness.end()) - tuning::active_below_peak_db;
    std::size_t count = 0, gap = 0;
    bool started = false;
    for (float db : loudness) {
        if (db < active_floor) {
            ++gap;
            continue;
        }
        // A gap is added only once a loud frame closes it, so quiet before the first loud frame or
        // after the last is never counted. With a longest gap of 3, two loud frames with two quiet
        // ones between them count as 4; with four quiet ones between them, as 2.
        if (started && gap <= longest_gap) count += gap;
        started = true;
        gap = 0;
        ++count;
    }
    return count;
}

// Looks up to two frames either side, so a peak still counts when the pitch track misses its exact
// frame. Frames beyond the end of a shorter track count as unvoiced.
bool voiced_near(std::span<const float> pitch_track, std::size_t frame) {
    const std::size_t first = frame >= 2 ? frame - 2 : 0, last = std::min(pitch_track.size(), frame + 3);
    for (std::size_t i = first; i < last; ++i)
        if (pitch_track[i] > 0.0f) return true;
    return false;
}

int nuclei(const std::vector<float>& envelope, float floor, std::span<const float> pitch_track) {
    int count = 0;
    float lowest_since_nucleus = 0.0f, last_nucleus = 0.0f;
    bool any = false;
    for (std::size_t i = 1; i + 1 < envelope.size(); ++i) {
        lowest_since_nucleus = std::min(lowest_since_nucleus, envelope[i]);
        // The uneven comparison makes a flat top count once, at its last frame.
        const bool peak = envelope[i] >= envelope[i - 1] && envelope[i] > envelope[i + 1];
        if (!peak || envelope[i] < floor || !voiced_near(pitch_track, i)) continue;
        // The dip is measured from the lower of the two peaks. With a least dip of 2 dB, peaks at
        // -10 and -14 dB with a low of -15 between them are one nucleus, as the dip is only 1 dB.
        const bool apart = !any || std::min(last_nucleus, envelope[i]) - lowest_since_nucleus >= tuning::least_dip_db;
        if (!apart) {
            // The peak joins the previous nucleus, which keeps the greater height. The lowest
            // level is not reset, so the next peak is still judged by the deepest point since the
            // counted one.
            last_nucleus = std::max(last_nucleus, envelope[i]);
            continue;
        }
        ++count;
        any = true;
        last_nucleus = envelope[i];
        lowest_since_nucleus = envelope[i];
    }
    return count;
}

} // namespace

std::optional<float> syllable_rate(std::span<const float> samples, int sample_rate, std::span<const float> pitch_track) {
    const std::vector<float> loudness = framing::frame_levels_db(samples, sample_rate);
    if (loudness.empty()) return std::nullopt;
    const std::vector<float> envelope = smoothed(loudness);
    const float loudest = *std::max_element(envelope.begin(), envelope.end());
    const int syllables = nuclei(envelope, loudest - tuning::nucleus_below_peak_db, pitch_track);
    const std::size_t frames = speaking_frames(loudness);
    if (syllables < tuning::fewest_syllables || frames == 0) return std::nullopt;
    // With a 10 ms hop, 12 nuclei over 300 speaking frames give 4 syllables a second.
    return float(syllables / (double(frames) * framing::hop_seconds));
}

double speaking_seconds(std::span<const float> samples, int sample_rate) {
    return double(speaking_frames(framing::frame_levels_db(samples, sample_rate), longest_articulation_gap)) * framing::hop_seconds;
}

} // namespace corvina::speech
