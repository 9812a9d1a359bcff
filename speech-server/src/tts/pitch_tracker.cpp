/*
 * Follows the pitch of a recording with the YIN method and sums up the result. track_pitch cuts
 * the samples into overlapping frames, measures the energy of each, and lets Yin analyse only
 * those near enough to the loudest. A frame that is too quiet or shows no clear period gets 0, and
 * the two summaries leave such frames out.
 */
#include "tts/pitch_tracker.hpp"

#include <algorithm>
#include <cmath>

namespace corvina::speech {
namespace {

constexpr float dip_threshold = 0.15f;     // cumulative-mean-normalised difference that counts as periodic
constexpr float quiet_below_peak_db = 35.0f; // frames this far under the loudest are not analysed
constexpr std::size_t minimum_voiced_frames = 5;

constexpr float mad_to_standard_deviation = 1.4826f; // for normally distributed values

// Reorders the values and must not get an empty vector. For an even count it returns the upper of
// the two middle values.
float median_in_place(std::vector<float>& values) {
    auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

float mean_square(std::span<const float> frame) {
    double sum = 0.0;
    for (float sample : frame) sum += double(sample) * sample;
    return frame.empty() ? 0.0f : float(sum / double(frame.size()));
}

class Yin {
public:
    // Lags are periods in samples, so the highest pitch sets the shortest lag. At 16000 Hz a range
    // of 60 to 400 Hz gives lags 40 to 267. The floor of 2 and the two extra entries give refine a
    // neighbour on both sides.
    Yin(int sample_rate, PitchRange range)
        : m_rate(sample_rate), m_min_lag(std::max(2, int(float(sample_rate) / range.highest_hz))),
          m_max_lag(int(std::ceil(float(sample_rate) / range.lowest_hz))), m_window(m_max_lag),
          m_difference(std::size_t(m_max_lag + 2)) {}

    // Covers the farthest sample the difference reads, at index m_window + m_max_lag.
    int frame_length() const { return m_window + m_max_lag + 2; }

    float estimate(std::span<const float> frame) {
        compute_normalised_difference(frame);
        for (int lag = m_min_lag; lag <= m_max_lag; ++lag) {
            // Takes the first dip under the threshold rather than the deepest, since multiples of
            // the period dip as well and would give a pitch an octave or more too low. The next
            // line walks down to the bottom of that dip.
            if (m_difference[std::size_t(lag)] >= dip_threshold) continue;
            while (lag + 1 <= m_max_lag && m_difference[std::size_t(lag + 1)] < m_difference[std::size_t(lag)]) ++lag;
            return float(m_rate) / refine(lag);
        }
        return 0.0f;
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
            // Divides the difference by its mean over the lags so far, which keeps short lags from
            // passing as dips. A constant frame sums to zero and gets 1, so it counts as unvoiced.
            m_difference[std::size_t(lag)] = running_sum > 0.0 ? float(sum * lag / running_sum) : 1.0f;
        }
    }

    // Parabolic interpolation around the chosen dip for a lag finer than one sample.
    float refine(int lag) const {
        const float left = m_difference[std::size_t(lag - 1)];
        const float centre = m_difference[std::size_t(lag)];
        const float right = m_difference[std::size_t(lag + 1)];
        const float curvature = left - 2.0f * centre + right;
        // Without upward curvature there is no minimum to fit. Otherwise values of 0.12, 0.05 and
        // 0.08 around lag 40 give a shift of 0.5 * 0.04 / 0.10, thus 40.2.
        if (curvature <= 0.0f) return float(lag);
        return float(lag) + std::clamp(0.5f * (left - right) / curvature, -0.5f, 0.5f);
    }

    int m_rate;
    int m_min_lag;
    int m_max_lag;
    int m_window;
    std::vector<float> m_difference;
};

} // namespace

std::vector<float> track_pitch(std::span<const float> samples, int sample_rate, PitchRange range) {
    Yin yin(sample_rate, range);
    const auto frame_length = std::size_t(yin.frame_length());
    // One frame starts every 10 ms. Rates below 100 give a hop of 0, which would keep the loop
    // below from advancing, so they return an empty track.
    const auto hop = std::size_t(sample_rate / 100);
    if (samples.size() < frame_length || hop == 0) return {};

    std::vector<float> energies;
    for (std::size_t start = 0; start + frame_length <= samples.size(); start += hop)
        energies.push_back(mean_square(samples.subspan(start, frame_length)));
    const float loudest = *std::max_element(energies.begin(), energies.end());
    // Energies are powers, hence the division by 10: 35 dB down is about 0.0003 of the loudest.
    const float quietest_analysed = loudest * std::pow(10.0f, -quiet_below_peak_db / 10.0f);

    std::vector<float> pitch(energies.size(), 0.0f);
    for (std::size_t i = 0; i < energies.size(); ++i) {
        // The test for more than zero matters in full silence, where the limit is itself 0.
        if (energies[i] > 0.0f && energies[i] >= quietest_analysed)
            pitch[i] = yin.estimate(samples.subspan(i * hop, frame_length));
    }
    return pitch;
}

std::optional<float> median_of_voiced(std::span<const float> pitch_track) {
    std::vector<float> voiced;
    for (float hz : pitch_track)
        if (hz > 0.0f) voiced.push_back(hz);
    if (voiced.size() < minimum_voiced_frames) return std::nullopt;
    return median_in_place(voiced);
}

std::optional<float> spread_of_voiced(std::span<const float> pitch_track) {
    const auto median = median_of_voiced(pitch_track);
    if (!median) return std::nullopt;
    std::vector<float> deviations;
    for (float hz : pitch_track)
        if (hz > 0.0f) deviations.push_back(std::abs(std::log(hz / *median)));
    // The spread is in natural-log units, not Hz, and a few stray frames hardly move it. A median
    // deviation of 0.05 gives about 0.074, roughly 7 percent of the pitch.
    return mad_to_standard_deviation * median_in_place(deviations);
}

} // namespace corvina::speech
