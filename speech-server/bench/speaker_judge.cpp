/*
 * Turns recordings into normalised feature frames, fits a Gaussian mixture to background frames by
 * expectation maximisation, and scores speakers as shifted copies of that mixture. Training,
 * enrolment and ranking all pass through features_of, so their frames are comparable, and through
 * posteriors, which yields both the component shares and the likelihood. The constructor must
 * finish first because enrol copies m_background and rank subtracts its likelihood. Speakers
 * enrolled before a call to rank take part in it; rank_of then only searches the finished list.
 */
#include "speaker_judge.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>

#include "audio/resample.hpp"
#include "engines/classical/tts/periodogram.hpp"

namespace corvina::speech::bench {
namespace {

constexpr int rate = 8000;
constexpr std::size_t frame_length = 200, hop = 80, fft_size = 256; // 25 ms every 10 ms
constexpr int band_count = 23;
constexpr double lowest_hz = 100.0, highest_hz = 3800.0;
// Must stay below band_count: for c1 to c22 the cosine weights over 23 bands sum to zero, so a
// gain common to all bands cancels out. c0, which would carry the loudness, is left out.
constexpr std::size_t cepstra = 19; // c1 … c19
constexpr std::ptrdiff_t delta_reach = 2;
constexpr float speech_range_db = 30.0f;
constexpr std::size_t components = 64;
constexpr int training_rounds = 20;
// Keeps a component from shrinking onto a few near-identical frames, where its density would grow
// without bound. Features have variance of about 1, so the floor is a standard deviation of 0.1.
constexpr float variance_floor = 0.01f;
constexpr double relevance = 16.0;

double mel(double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); }
double hz_of(double m) { return 700.0 * (std::pow(10.0, m / 2595.0) - 1.0); }

// Mel filters over the periodogram's bins, each as (first bin, weights).
std::vector<std::pair<std::size_t, std::vector<float>>> filter_bank() {
    std::vector<std::pair<std::size_t, std::vector<float>>> bank;
    const double bin_hz = double(rate) / fft_size;
    // Edges are evenly spaced in mel, about 81 apart, so bands widen with frequency. Band i runs
    // from edge i to edge i + 2 and peaks at edge i + 1, which makes neighbours overlap by half.
    auto edge = [](int i) { return hz_of(mel(lowest_hz) + (mel(highest_hz) - mel(lowest_hz)) * i / (band_count + 1)); };
    for (int band = 0; band < band_count; ++band) {
        const double low = edge(band), centre = edge(band + 1), high = edge(band + 2);
        // Bins are 31.25 Hz apart, so the first band, from 100 Hz, starts at bin 4 (125 Hz). The
        // last band ends at 3800 Hz, making bin 121 the highest one read from a periodogram.
        const auto first = std::size_t(std::ceil(low / bin_hz));
        std::vector<float> weights;
        for (auto bin = first; double(bin) * bin_hz < high; ++bin) {
            const double hz = double(bin) * bin_hz;
            weights.push_back(float(hz <= centre ? (hz - low) / (centre - low) : (high - hz) / (high - centre)));
        }
        bank.emplace_back(first, std::move(weights));
    }
    return bank;
}

// MFCCs and deltas of the speech frames of one recording, normalised to zero mean and unit variance.
std::vector<FeatureFrame> features_of(const MonoAudio& audio) {
    const auto narrow = resample(audio, rate);
    if (!narrow) throw std::runtime_error("cannot resample for the speaker judge: " + narrow.error().detail);
    auto periodogram = Periodogram::create(int(frame_length), int(fft_size));
    if (!periodogram) throw std::runtime_error(periodogram.error());
    static const auto bank = filter_bank();
    const auto& samples = narrow->samples;
    std::vector<FeatureFrame> cepstral;
    std::vector<float> levels, frame(frame_length);
    // Only whole frames count: 8000 samples give 98 frames, fewer than 200 give none. Adding on
    // the left of the comparison avoids an unsigned wrap for short recordings.
    for (std::size_t start = 0; start + frame_length <= samples.size(); start += hop) {
        double energy = 0.0;
        for (std::size_t i = 0; i < frame_length; ++i) {
            // Pre-emphasis lifts the high frequencies. It reads the unfiltered neighbour even
            // across the frame's start, so overlapping frames agree; the recording's first sample
            // has no neighbour and stays as it is. The level below uses the raw samples.
            frame[i] = samples[start + i] - (start + i > 0 ? 0.97f * samples[start + i - 1] : 0.0f);
            energy += double(samples[start + i]) * samples[start + i];
        }
        // The small addend keeps the logarithm finite: digital silence comes out at -100 dB.
        levels.push_back(float(10.0 * std::log10(energy / frame_length + 1e-10)));
        const auto power = (*periodogram)->of(frame);
        std::vector<double> log_bands(band_count);
        for (int band = 0; band < band_count; ++band) {
            const auto& [first, weights] = bank[std::size_t(band)];
            double sum = 0.0;
            for (std::size_t i = 0; i < weights.size(); ++i) sum += weights[i] * power[first + i];
            log_bands[std::size_t(band)] = std::log(sum + 1e-10);
        }
        FeatureFrame coefficients(cepstra);
        for (std::size_t c = 0; c < cepstra; ++c) {
            double sum = 0.0;
            for (int band = 0; band < band_count; ++band)
                sum += log_bands[std::size_t(band)] * std::cos(std::numbers::pi * double(c + 1) * (band + 0.5) / band_count);
            coefficients[c] = float(sum);
        }
        cepstral.push_back(std::move(coefficients));
    }
    if (cepstral.empty()) return {};
    // Deltas by linear regression over ±2 frames.
    std::vector<FeatureFrame> full;
    const auto count = std::ptrdiff_t(cepstral.size());
    for (std::ptrdiff_t t = 0; t < count; ++t) {
        // Deltas are taken before quiet frames are dropped, so their neighbours are true
        // neighbours in time. Each frame ends up with 38 values, 19 cepstra followed by 19 slopes.
        FeatureFrame frame_features = cepstral[std::size_t(t)];
        for (std::size_t c = 0; c < cepstra; ++c) {
            double numerator = 0.0, denominator = 0.0;
            for (std::ptrdiff_t k = 1; k <= delta_reach; ++k) {
                // At the ends the outermost frame stands in for missing neighbours. Away from
                // them, values rising by 1 per frame give (1 * 2 + 2 * 4) / 10 = 1.
                const auto after = std::size_t(std::min(count - 1, t + k)), before = std::size_t(std::max<std::ptrdiff_t>(0, t - k));
                numerator += double(k) * (cepstral[after][c] - cepstral[before][c]);
                denominator += 2.0 * double(k * k);
            }
            frame_features.push_back(float(numerator / denominator));
        }
        full.push_back(std::move(frame_features));
    }
    std::vector<float> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    // The 95th percentile rather than the maximum, so that a brief click does not raise the
    // threshold. With 98 frames this is index 93; the index is always below the size. The frame
    // that supplied this level passes the test itself, so `speech` is not empty below.
    const float loud = sorted[sorted.size() * 95 / 100];
    std::vector<FeatureFrame> speech;
    for (std::size_t t = 0; t < full.size(); ++t)
        if (levels[t] >= loud - speech_range_db) speech.push_back(std::move(full[t]));
    const std::size_t dimensions = speech.front().size();
    for (std::size_t d = 0; d < dimensions; ++d) {
        double mean = 0.0, square = 0.0;
        for (const auto& f : speech) mean += f[d];
        mean /= double(speech.size());
        for (const auto& f : speech) square += (f[d] - mean) * (f[d] - mean);
        // The addend prevents division by zero when a feature is constant, as with a single frame,
        // whose values all become 0.
        const double deviation = std::sqrt(square / double(speech.size())) + 1e-6;
        for (auto& f : speech) f[d] = float((f[d] - mean) / deviation);
    }
    return speech;
}

// Each recording is normalised by itself before joining, so differences in channel between
// recordings are removed rather than learned.
std::vector<FeatureFrame> features_of(const std::vector<MonoAudio>& recordings) {
    std::vector<FeatureFrame> all;
    for (const MonoAudio& recording : recordings) {
        auto frames = features_of(recording);
        all.insert(all.end(), std::make_move_iterator(frames.begin()), std::make_move_iterator(frames.end()));
    }
    return all;
}

// Each component's log density of a frame, without the weights.
void component_log_densities(const std::vector<FeatureFrame>& means, const std::vector<FeatureFrame>& variances,
                             const FeatureFrame& frame, std::vector<double>& out) {
    for (std::size_t k = 0; k < means.size(); ++k) {
        double sum = 0.0;
        for (std::size_t d = 0; d < frame.size(); ++d) {
            const double difference = frame[d] - means[k][d];
            sum += difference * difference / variances[k][d] + std::log(2.0 * std::numbers::pi * variances[k][d]);
        }
        out[k] = -0.5 * sum;
    }
}

// The posterior of every component for a frame, into `out`; returns the frame's log likelihood.
double posteriors(const std::vector<float>& weights, const std::vector<FeatureFrame>& means,
                  const std::vector<FeatureFrame>& variances, const FeatureFrame& frame, std::vector<double>& out) {
    component_log_densities(means, variances, frame, out);
    double largest = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < out.size(); ++k) {
        out[k] += std::log(weights[k]);
        largest = std::max(largest, out[k]);
    }
    double total = 0.0;
    for (double& value : out) total += (value = std::exp(value - largest));
    for (double& value : out) value /= total;
    return largest + std::log(total);
}

} // namespace

SpeakerJudge::SpeakerJudge(const std::vector<MonoAudio>& background) {
    const auto frames = features_of(background);
    // At least 640 frames, ten per component; this also guarantees enough frames for the distinct
    // starting means below.
    if (frames.size() < components * 10) throw std::runtime_error("too little background speech for the speaker judge");
    const std::size_t dimensions = frames.front().size();
    // The fixed seed makes training repeatable for the same recordings and standard library.
    std::mt19937 random(7);
    std::vector<std::size_t> order(frames.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    m_background.weights.assign(components, 1.0f / components);
    for (std::size_t k = 0; k < components; ++k) m_background.means.push_back(frames[order[k]]);
    m_background.variances.assign(components, FeatureFrame(dimensions, 1.0f));
    std::vector<double> posterior(components);
    for (int round = 0; round < training_rounds; ++round) {
        std::vector<double> counts(components, 0.0);
        std::vector<std::vector<double>> sums(components, std::vector<double>(dimensions, 0.0)), squares = sums;
        for (const auto& frame : frames) {
            // Every frame of a round is weighed with the previous round's model; the parameters
            // change only after all sums are complete.
            posteriors(m_background.weights, m_background.means, m_background.variances, frame, posterior);
            for (std::size_t k = 0; k < components; ++k) {
                if (posterior[k] < 1e-6) continue;
                counts[k] += posterior[k];
                for (std::size_t d = 0; d < dimensions; ++d) {
                    sums[k][d] += posterior[k] * frame[d];
                    squares[k][d] += posterior[k] * frame[d] * frame[d];
                }
            }
        }
        for (std::size_t k = 0; k < components; ++k) {
            // The lower bounds cover a component that attracted no frames: it gets mean 0 and the
            // floor variance instead of 0 / 0, and a weight whose logarithm stays finite.
            const double count = std::max(counts[k], 1e-3);
            m_background.weights[k] = float(std::max(counts[k] / double(frames.size()), 1e-5));
            for (std::size_t d = 0; d < dimensions; ++d) {
                const double mean = sums[k][d] / count;
                m_background.means[k][d] = float(mean);
                m_background.variances[k][d] = std::max(float(squares[k][d] / count - mean * mean), variance_floor);
            }
        }
    }
}

void SpeakerJudge::enrol(const std::string& speaker, const std::vector<MonoAudio>& recordings) {
    const auto frames = features_of(recordings);
    // Only the means will move. Weights and variances stay those of the background, so a score
    // reflects the shift of the means alone. Without any speech frames the copy stays identical
    // and scores 0.
    Mixture adapted = m_background;
    const std::size_t dimensions = adapted.means.front().size();
    std::vector<double> counts(components, 0.0), posterior(components);
    std::vector<std::vector<double>> sums(components, std::vector<double>(dimensions, 0.0));
    for (const auto& frame : frames) {
        posteriors(m_background.weights, m_background.means, m_background.variances, frame, posterior);
        for (std::size_t k = 0; k < components; ++k) {
            counts[k] += posterior[k];
            for (std::size_t d = 0; d < dimensions; ++d) sums[k][d] += posterior[k] * frame[d];
        }
    }
    for (std::size_t k = 0; k < components; ++k) {
        if (counts[k] <= 0.0) continue;
        // The more frames a component has seen, the more the speaker's own average counts: 16
        // frames' worth gives alpha 0.5, 48 gives 0.75. Rarely seen components stay near the
        // background.
        const double alpha = counts[k] / (counts[k] + relevance);
        for (std::size_t d = 0; d < dimensions; ++d)
            adapted.means[k][d] = float(alpha * sums[k][d] / counts[k] + (1.0 - alpha) * m_background.means[k][d]);
    }
    // Enrolling a name again adds a second entry instead of replacing the first; rank then lists
    // both, and rank_of reports the better placed.
    m_speakers.emplace_back(speaker, std::move(adapted));
}

double SpeakerJudge::log_likelihood(const Mixture& mixture, const FeatureFrame& frame) {
    std::vector<double> posterior(mixture.weights.size());
    return posteriors(mixture.weights, mixture.means, mixture.variances, frame, posterior);
}

std::vector<SpeakerJudge::Score> SpeakerJudge::rank(const std::vector<MonoAudio>& recordings) const {
    const auto frames = features_of(recordings);
    // The background's likelihood does not depend on the speaker, so it is computed once per frame
    // and reused for all of them.
    std::vector<double> background(frames.size());
    for (std::size_t t = 0; t < frames.size(); ++t) background[t] = log_likelihood(m_background, frames[t]);
    std::vector<Score> scores;
    for (const auto& [speaker, mixture] : m_speakers) {
        double sum = 0.0;
        for (std::size_t t = 0; t < frames.size(); ++t) sum += log_likelihood(mixture, frames[t]) - background[t];
        // Averaging per frame keeps scores comparable between short and long recordings. Above 0
        // means closer to the speaker than to the background; without speech frames everyone gets
        // 0, and the order of ties is unspecified.
        scores.push_back({speaker, frames.empty() ? 0.0 : sum / double(frames.size())});
    }
    std::sort(scores.begin(), scores.end(), [](const Score& a, const Score& b) { return a.log_likelihood_ratio > b.log_likelihood_ratio; });
    return scores;
}

std::size_t SpeakerJudge::rank_of(const std::vector<Score>& ranking, const std::string& speaker) {
    for (std::size_t i = 0; i < ranking.size(); ++i)
        if (ranking[i].speaker == speaker) return i + 1;
    return 0;
}

} // namespace corvina::speech::bench
