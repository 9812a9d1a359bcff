/*
 * Tracks the pitch of a recording frame by frame and summarises the track as a median and a
 * spread. For each frame that is loud enough, a YIN analysis proposes several periods with costs;
 * a Viterbi search then picks the cheapest path through all frames, weighing each frame's own
 * costs against pitch jumps and changes of voicing. The track holds 0 Hz for unvoiced frames, and
 * both summaries leave those out.
 */
#include "engines/classical/tts/pitch_tracker.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engines/classical/tts/analysis_framing.hpp"
#include "engines/classical/tts/voice_tuning.hpp"

namespace corvina::speech {
namespace {

constexpr std::size_t minimum_voiced_frames = framing::frames_in(tuning::fewest_voiced_seconds);
constexpr float mad_to_standard_deviation = 1.4826f; // for normally distributed values

// Reorders the values and needs at least one, as it reads the middle element. For an even count it
// takes the upper of the two middle values.
float median_in_place(std::vector<float>& values) {
    auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

struct Candidate {
    float hz;
    float cost;
};

// One analysis frame's choices: one of its candidate periods, or unvoiced at a cost that depends on its level.
struct FrameChoices {
    std::vector<Candidate> candidates;
    float unvoiced = tuning::unvoiced_cost; // the cost of calling it unvoiced
};

// YIN's cumulative-mean-normalised difference (de Cheveigné and Kawahara, 2002), read for every dip
// rather than only the first one under a threshold.
class Yin {
public:
    // The lags span the periods of the pitch range: at 16000 Hz, a range of 60 to 400 Hz gives
    // lags 40 to 267. The window is as long as the largest lag, so it covers a full period of the
    // lowest pitch. The lower bound of 2 keeps the left neighbour of a dip a computed value.
    Yin(int sample_rate, PitchRange range)
        : m_rate(sample_rate), m_range(range), m_min_lag(std::max(2, int(float(sample_rate) / range.highest_hz))),
          m_max_lag(int(std::ceil(float(sample_rate) / range.lowest_hz))), m_window(m_max_lag),
          m_difference(std::size_t(m_max_lag + 2)) {}

    // The difference is also needed one lag past the largest, as the right neighbour of a dip
    // there, so a frame must hold more than window plus largest lag.
    int frame_length() const { return m_window + m_max_lag + 2; }

    std::vector<Candidate> candidates(std::span<const float> frame) {
        compute_normalised_difference(frame);
        std::vector<Candidate> found;
        for (int lag = m_min_lag; lag <= m_max_lag; ++lag) {
            const float depth = m_difference[std::size_t(lag)];
            // A dip must be no higher than its left neighbour and strictly lower than its right
            // one, so a flat bottom yields one candidate, at its last lag.
            if (depth >= tuning::candidate_ceiling || depth > m_difference[std::size_t(lag - 1)] ||
                depth >= m_difference[std::size_t(lag + 1)])
                continue;
            const float hz = float(m_rate) / refine(lag);
            // A periodic signal dips equally at multiples of its period, which read as lower
            // octaves. The added cost favours the higher pitch: 100 Hz in a range up to 400 Hz
            // pays for two octaves.
            found.push_back({hz, depth + tuning::cost_per_octave_down * std::log2(m_range.highest_hz / hz)});
        }
        std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.cost < b.cost; });
        // The sort by cost comes first so that the cut drops the most expensive candidates.
        if (found.size() > tuning::candidates_per_frame) found.resize(tuning::candidates_per_frame);
        return found;
    }

private:
    void compute_normalised_difference(std::span<const float> frame) {
        m_difference[0] = 1.0f;
        double running_sum = 0.0;
        for (int lag = 1; lag <= m_max_lag + 1; ++lag) {
            double sum = 0.0;
            for (int j = 0; j < m_window; ++j) {
                const double delta = double(frame[std::size_t(j)]) - frame[std::size_t(j + lag)];
                sum += delta * delta;
            }
            running_sum += sum;
            // Dividing by the mean difference up to this lag makes the depth independent of
            // loudness: an exact repeat gives 0. A constant frame has no differences at all and
            // gets 1, which leaves it without a dip.
            m_difference[std::size_t(lag)] = running_sum > 0.0 ? float(sum * lag / running_sum) : 1.0f;
        }
    }

    // Parabolic interpolation around the chosen dip for a lag finer than one sample.
    float refine(int lag) const {
        const float left = m_difference[std::size_t(lag - 1)];
        const float centre = m_difference[std::size_t(lag)];
        const float right = m_difference[std::size_t(lag + 1)];
        const float curvature = left - 2.0f * centre + right;
        // Without upward curvature there is no minimum to place. Otherwise depths of 0.3, 0.1 and
        // 0.2 move the lag by 0.5 * 0.1 / 0.3, about 0.17, towards the lower neighbour.
        if (curvature <= 0.0f) return float(lag);
        return float(lag) + std::clamp(0.5f * (left - right) / curvature, -0.5f, 0.5f);
    }

    int m_rate;
    PitchRange m_range;
    int m_min_lag;
    int m_max_lag;
    // Initialised from m_max_lag, as is the size of m_difference, so both must stay declared after
    // it.
    int m_window;
    std::vector<float> m_difference;
};

// The least costly path through every frame's candidates and its unvoiced state (Viterbi). State 0 of a
// frame is unvoiced; state k > 0 its candidate k - 1.
std::vector<float> cheapest_path(const std::vector<FrameChoices>& frames) {
    auto hz_of = [&](std::size_t frame, std::size_t state) {
        return state == 0 ? 0.0f : frames[frame].candidates[state - 1].hz;
    };
    auto own_cost = [&](std::size_t frame, std::size_t state) {
        return state == 0 ? frames[frame].unvoiced : frames[frame].candidates[state - 1].cost;
    };
    // Jumps are measured in octaves, so 100 to 200 Hz costs the same as 200 to 100 Hz. Staying
    // unvoiced is free, and 0 Hz never reaches the logarithm.
    auto step_cost = [](float from_hz, float to_hz) {
        if ((from_hz == 0.0f) != (to_hz == 0.0f)) return tuning::voicing_change_cost;
        if (from_hz == 0.0f) return 0.0f;
        return tuning::jump_cost_per_octave * std::abs(std::log2(to_hz / from_hz));
    };

    // For each frame and state, the state of the previous frame on the cheapest path leading
    // there. Frame 0 has no predecessor, and its list stays empty.
    std::vector<std::vector<std::size_t>> came_from(frames.size());
    std::vector<float> total(frames.empty() ? 0 : frames[0].candidates.size() + 1);
    for (std::size_t state = 0; state < total.size(); ++state) total[state] = own_cost(0, state);
    for (std::size_t frame = 1; frame < frames.size(); ++frame) {
        std::vector<float> next(frames[frame].candidates.size() + 1, std::numeric_limits<float>::max());
        came_from[frame].assign(next.size(), 0);
        for (std::size_t to = 0; to < next.size(); ++to) {
            for (std::size_t from = 0; from < total.size(); ++from) {
                const float cost = total[from] + step_cost(hz_of(frame - 1, from), hz_of(frame, to));
                if (cost < next[to]) {
                    next[to] = cost;
                    came_from[frame][to] = from;
                }
            }
            // The state's own cost is the same for each predecessor, so it is added once, after
            // the cheapest has been chosen.
            next[to] += own_cost(frame, to);
        }
        total = std::move(next);
    }

    std::vector<float> pitch(frames.size(), 0.0f);
    if (frames.empty()) return pitch;
    // The path is known only from its end: the cheapest final state is taken, and the stored
    // predecessors are followed back to frame 0.
    auto state = std::size_t(std::min_element(total.begin(), total.end()) - total.begin());
    for (std::size_t frame = frames.size(); frame-- > 0;) {
        pitch[frame] = hz_of(frame, state);
        if (frame > 0) state = came_from[frame][state];
    }
    return pitch;
}

} // namespace

// Returns one value per level frame, at the hop of the analysis framing, or nothing when there are
// no levels. Frames skipped below keep an empty candidate list, so unvoiced is their one possible
// state.
std::vector<float> track_pitch(std::span<const float> samples, int sample_rate, PitchRange range) {
    Yin yin(sample_rate, range);
    const auto yin_length = std::size_t(yin.frame_length());
    const std::size_t hop = framing::hop_samples(sample_rate);
    const std::vector<float> levels = framing::frame_levels_db(samples, sample_rate);
    if (levels.empty()) return {};
    const float loudest = *std::max_element(levels.begin(), levels.end());
    const auto silence = float(framing::level_db(0.0));

    // Quiet frames, and frames whose YIN window would run past the end, have no candidates.
    std::vector<FrameChoices> frames(levels.size());
    for (std::size_t i = 0; i < levels.size() && i * hop + yin_length <= samples.size(); ++i) {
        // Levels are judged against the loudest frame, so the quiet limits follow the recording's
        // gain.
        const float below_peak_db = loudest - levels[i];
        if (levels[i] <= silence || below_peak_db > tuning::quiet_below_peak_db) continue;
        frames[i].candidates = yin.candidates(samples.subspan(i * hop, yin_length));
        // The quieter the frame, the cheaper it is to call it unvoiced: 10 dB beyond the point
        // where the discount starts takes off one full discount. Louder frames keep the plain
        // cost.
        frames[i].unvoiced -=
            tuning::unvoiced_discount_per_10_db * std::max(0.0f, below_peak_db - tuning::quiet_from_below_peak_db) / 10.0f;
    }
    return cheapest_path(frames);
}

// Too few voiced frames give no value, as a median over a handful would say little about the
// voice.
std::optional<float> median_of_voiced(std::span<const float> pitch_track) {
    std::vector<float> voiced;
    for (float hz : pitch_track)
        if (hz > 0.0f) voiced.push_back(hz);
    if (voiced.size() < minimum_voiced_frames) return std::nullopt;
    return median_in_place(voiced);
}

// Takes the median absolute deviation of the log ratios to the median pitch, so a few octave
// errors hardly move it. Logarithms treat both directions alike: around 100 Hz, 80 and 125 Hz both
// deviate by about 0.223. The final factor scales the result to match a standard deviation.
std::optional<float> spread_of_voiced(std::span<const float> pitch_track) {
    const auto median = median_of_voiced(pitch_track);
    if (!median) return std::nullopt;
    std::vector<float> deviations;
    for (float hz : pitch_track)
        if (hz > 0.0f) deviations.push_back(std::abs(std::log(hz / *median)));
    return mad_to_standard_deviation * median_in_place(deviations);
}

} // namespace corvina::speech
