/*
 * Turns voiced speech into power spectra and those into mel-band log energies and cepstra, so that
 * two voices can be compared and the difference turned into an equaliser curve. Samples are
 * pre-emphasised and pass through the periodogram; the resulting frames feed the filter bank,
 * whose logarithms feed a cosine transform. The way back runs from a cepstral difference through
 * the inverse transform to gains in dB at the band centres. The filter bank and the transforms are
 * built once on first use and shared. Cepstra that are compared or inverted must use the same
 * number of bands, which follows from the frequency limit.
 */
#include "engines/classical/tts/mel_cepstrum.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engines/classical/tts/analysis_framing.hpp"
#include "engines/classical/tts/periodogram.hpp"
#include "engines/classical/tts/voice_tuning.hpp"

namespace corvina::speech {
namespace {

constexpr std::size_t frame_length = framing::frame_samples(SpectralFrames::sample_rate);
constexpr std::size_t hop = framing::hop_samples(SpectralFrames::sample_rate);
constexpr int fft_size = 512;
constexpr int band_count = int(mel_band_count);
constexpr float bank_lowest_hz = 80.0f;
constexpr float bank_highest_hz = 7600.0f;
// Each sample loses 0.97 of the one before it, which offsets the fall of speech spectra towards
// high frequencies: a constant input of 1 shrinks to 0.03, while fast changes pass nearly whole or
// grow.
constexpr float pre_emphasis = 0.97f;
// Band energies are raised to this floor before the logarithm, as an empty band would otherwise
// give minus infinity and spoil every coefficient.
constexpr auto power_floor = float(framing::energy_floor);

float hz_to_mel(float hz) { return 2595.0f * std::log10(1.0f + hz / 700.0f); }
float mel_to_hz(float mel) { return 700.0f * (std::pow(10.0f, mel / 2595.0f) - 1.0f); }

// Edge i of the filter bank: band b rises from edge b, peaks at edge b + 1 and falls to edge b + 2.
float band_edge_hz(int i) {
    const float lowest_mel = hz_to_mel(bank_lowest_hz), highest_mel = hz_to_mel(bank_highest_hz);
    return mel_to_hz(lowest_mel + (highest_mel - lowest_mel) * float(i) / (band_count + 1));
}

// Triangular filters spaced evenly on the mel scale; each keeps only the FFT bins it covers.
class MelFilterBank {
public:
    // Bins are 16000 / 512 = 31.25 Hz apart. Band 0 begins at 80 Hz, so its first bin is 3, at
    // 93.75 Hz, and its weights rise to the centre near 151 Hz and fall towards 229 Hz.
    MelFilterBank() {
        const float bin_hz = float(SpectralFrames::sample_rate) / fft_size;
        for (int band = 0; band < band_count; ++band) {
            const float low = band_edge_hz(band), centre = band_edge_hz(band + 1), high = band_edge_hz(band + 2);
            Filter& filter = m_filters[std::size_t(band)];
            filter.first_bin = std::size_t(std::ceil(low / bin_hz));
            for (auto bin = filter.first_bin; float(bin) * bin_hz < high; ++bin) {
                const float hz = float(bin) * bin_hz;
                filter.weights.push_back(hz <= centre ? (hz - low) / (centre - low) : (high - hz) / (high - centre));
            }
        }
    }

    // Reads the spectrum without a bounds check, so `power` must hold the full 257 bins. The top
    // edge of 7600 Hz keeps the highest bin used at 243.
    float band_energy(int band, std::span<const float> power) const {
        const Filter& filter = m_filters[std::size_t(band)];
        float sum = 0.0f;
        for (std::size_t i = 0; i < filter.weights.size(); ++i) sum += filter.weights[i] * power[filter.first_bin + i];
        return sum;
    }

private:
    struct Filter {
        std::size_t first_bin = 0;
        std::vector<float> weights;
    };
    std::array<Filter, band_count> m_filters;
};

// The cosine transform over the lowest `bands` mel bands: the cepstrum of an envelope over the band a
// recording carries.
class CosineTransform {
public:
    explicit CosineTransform(int bands) : m_bands(std::size_t(bands)) {
        // The factor c + 1 skips the constant cosine. The remaining ones each sum to zero over the
        // bands, so a gain that adds the same amount to every log energy leaves the cepstrum
        // unchanged.
        for (std::size_t c = 0; c < cepstrum_size; ++c)
            for (std::size_t band = 0; band < m_bands; ++band)
                m_basis[c][band] = float(std::cos(std::numbers::pi * double(c + 1) * (double(band) + 0.5) / double(m_bands)));
    }

    Cepstrum of(const std::array<float, band_count>& log_energies) const {
        Cepstrum cepstrum{};
        for (std::size_t c = 0; c < cepstrum_size; ++c)
            for (std::size_t band = 0; band < m_bands; ++band) cepstrum[c] += m_basis[c][band] * log_energies[band];
        return cepstrum;
    }

    // The inverse for log energies whose mean is zero: the cosines are orthogonal over the bands, each
    // with a squared norm of half the band count. Bands beyond the transform's are 0.
    std::array<float, band_count> log_energies_of(const Cepstrum& cepstrum) const {
        std::array<float, band_count> log_energies{};
        for (std::size_t band = 0; band < m_bands; ++band)
            for (std::size_t c = 0; c < cepstrum_size; ++c)
                log_energies[band] += 2.0f / float(m_bands) * m_basis[c][band] * cepstrum[c];
        return log_energies;
    }

private:
    std::size_t m_bands;
    std::array<std::array<float, band_count>, cepstrum_size> m_basis{};
};

const MelFilterBank& filter_bank() {
    static const MelFilterBank bank;
    return bank;
}

// The bands whose upper edge lies at or below `limit_hz`; enough for every coefficient of the cepstrum.
int bands_below(float limit_hz) {
    // Thirteen bands are the fewest that can carry twelve coefficients: over twelve bands the
    // twelfth cosine would be zero at every band. The minimum holds even when the limit lies
    // lower. For 4000 Hz the result is 19, since edge 20 lies near 3.8 kHz and edge 21 near 4.2
    // kHz.
    int bands = int(cepstrum_size) + 1;
    while (bands < band_count && band_edge_hz(bands + 2) <= limit_hz) ++bands;
    return bands;
}

// The vector is indexed by band count, so it starts with a transform over 0 bands that serves as a
// filler: bands_below returns at least 13. The reference stays valid because the vector is static
// and does not change after it is built.
const CosineTransform& cosine_transform(float highest_hz) {
    static const auto transforms = [] {
        std::vector<CosineTransform> all;
        for (int bands = 0; bands <= band_count; ++bands) all.emplace_back(bands);
        return all;
    }();
    return transforms[std::size_t(bands_below(highest_hz))];
}

// Reads the spectrum at bin/scale: stretching the frequency axis by `scale`.
void stretch(std::span<const float> power, float scale, std::span<float> out) {
    for (std::size_t bin = 0; bin < out.size(); ++bin) {
        const float source = float(bin) / scale;
        const auto below = std::size_t(source);
        // Past the last bin the spectrum is taken as zero, and the last bin fades towards it. With
        // a scale of 0.8, bin 205 reads position 256.25 and gets 0.75 of bin 256, while bin 206
        // reads 257.5 and gets 0.
        if (below + 1 >= power.size()) {
            out[bin] = below < power.size() ? power[below] * (1.0f - (source - float(below))) : 0.0f;
            continue;
        }
        const float fraction = source - float(below);
        out[bin] = power[below] * (1.0f - fraction) + power[below + 1] * fraction;
    }
}

std::span<const float> frame_power(const SpectralFrames& frames, std::size_t frame) {
    return {frames.power.data() + frame * SpectralFrames::bin_count, SpectralFrames::bin_count};
}

constexpr float db_per_neper_of_power = 4.3429448f; // 10 log10(e)

BandLevels log_energies_of(std::span<const float> power) {
    BandLevels log_energies{};
    for (int band = 0; band < band_count; ++band)
        log_energies[std::size_t(band)] = std::log(std::max(filter_bank().band_energy(band, power), power_floor));
    return log_energies;
}

Cepstrum cepstrum_of(std::span<const float> power, const CosineTransform& transform) {
    return transform.of(log_energies_of(power));
}

} // namespace

// The result holds kept frames back to back, so its frame numbers no longer match the hops of the
// recording. Frames that would run past the end of the samples are dropped even when marked
// voiced.
Result<SpectralFrames> voiced_frames(std::span<const float> samples, const std::vector<bool>& voiced) {
    auto periodogram = TRY(Periodogram::create(int(frame_length), fft_size));
    SpectralFrames frames;
    std::vector<float> emphasised(frame_length);
    for (std::size_t frame = 0; frame < voiced.size(); ++frame) {
        const std::size_t start = frame * hop;
        if (!voiced[frame] || start + frame_length > samples.size()) continue;
        // The filter reaches back to the sample before the frame, so a frame's first value is
        // treated like the others; just the very first sample of the recording has no predecessor.
        for (std::size_t i = 0; i < emphasised.size(); ++i)
            emphasised[i] = samples[start + i] - (start + i > 0 ? pre_emphasis * samples[start + i - 1] : 0.0f);
        // The span points into the periodogram's own buffer, which the next frame overwrites, so
        // the values are copied out at once.
        const auto power = (periodogram)->of(emphasised);
        frames.power.insert(frames.power.end(), power.begin(), power.end());
    }
    return frames;
}

float carried_band_hz(const SpectralFrames& frames) {
    const std::size_t count = frames.frame_count();
    std::vector<float> mean_power(SpectralFrames::bin_count, 0.0f);
    for (std::size_t frame = 0; frame < count; ++frame)
        for (std::size_t bin = 0; bin < mean_power.size(); ++bin)
            mean_power[bin] += frames.power[frame * SpectralFrames::bin_count + bin] / float(count);
    // Decibels of power become a plain ratio: a cliff of 20 dB would mean 0.01 of the band below.
    const float cut_off = std::pow(10.0f, -tuning::cut_off_db / 10.0f);
    // With the floor on both sides of the comparison, two empty neighbours count as equal and not
    // as a cliff. Without frames the mean is zero throughout, and the result is half the sample
    // rate.
    float below = std::max(filter_bank().band_energy(0, mean_power), power_floor);
    for (int band = 1; band < band_count; ++band) {
        const float power = std::max(filter_bank().band_energy(band, mean_power), power_floor);
        // A line or a resampler rolls off over the bands below its cliff: the bands two below are the last
        // carried whole.
        if (power < below * cut_off) return band_edge_hz(std::max(band - 2, 2));
        below = power;
    }
    return SpectralFrames::sample_rate / 2.0f;
}

// Averages the cepstra, and so the logarithms, not the powers: a loud frame weighs no more than a
// soft one. Without frames the result is all zeros, which a caller cannot tell from a flat
// envelope.
Cepstrum mean_cepstrum(const SpectralFrames& frames, float formant_scale, float highest_hz) {
    Cepstrum mean{};
    const std::size_t count = frames.frame_count();
    if (count == 0) return mean;
    const CosineTransform& transform = cosine_transform(highest_hz);
    std::vector<float> stretched(SpectralFrames::bin_count);
    for (std::size_t frame = 0; frame < count; ++frame) {
        std::span<const float> power = frame_power(frames, frame);
        // An unscaled frame is read in place. A scaled one goes to a separate buffer, since
        // stretching in place would read bins already overwritten.
        if (formant_scale != 1.0f) {
            stretch(power, formant_scale, stretched);
            power = stretched;
        }
        const Cepstrum cepstrum = cepstrum_of(power, transform);
        for (std::size_t c = 0; c < cepstrum_size; ++c) mean[c] += cepstrum[c];
    }
    for (float& value : mean) value /= float(count);
    return mean;
}

std::vector<Cepstrum> frame_cepstra(const SpectralFrames& frames, float highest_hz) {
    const CosineTransform& transform = cosine_transform(highest_hz);
    std::vector<Cepstrum> cepstra(frames.frame_count());
    for (std::size_t frame = 0; frame < cepstra.size(); ++frame) cepstra[frame] = cepstrum_of(frame_power(frames, frame), transform);
    return cepstra;
}

// Subtracting the mean in the log domain removes the frame's loudness, and the factor then turns
// natural logarithms into dB: a band 1 above the mean becomes about 4.34 dB. Bands beyond the
// limit stay out of the mean, so an empty top cannot lift the others.
std::vector<BandLevels> frame_band_levels(const SpectralFrames& frames, float highest_hz) {
    const auto carried = std::size_t(bands_below(highest_hz));
    std::vector<BandLevels> levels(frames.frame_count());
    for (std::size_t frame = 0; frame < levels.size(); ++frame) {
        BandLevels& level = levels[frame];
        level = log_energies_of(frame_power(frames, frame));
        float mean = 0.0f;
        for (std::size_t band = 0; band < carried; ++band) mean += level[band] / float(carried);
        for (std::size_t band = 0; band < level.size(); ++band)
            level[band] = band < carried ? db_per_neper_of_power * (level[band] - mean) : 0.0f;
    }
    return levels;
}

// Band b peaks at edge b + 1, hence the offset between the level's index and the edge's.
std::vector<GainPoint> gains_of_band_levels(const BandLevels& levels) {
    std::vector<GainPoint> curve;
    for (int band = 0; band < band_count; ++band) curve.push_back({band_edge_hz(band + 1), levels[std::size_t(band)]});
    return curve;
}

// The Euclidean distance: differences of 3 and 4 in two coefficients and none elsewhere give 5.
float cepstral_distance(const Cepstrum& a, const Cepstrum& b) {
    float sum = 0.0f;
    for (std::size_t c = 0; c < cepstrum_size; ++c) sum += (a[c] - b[c]) * (a[c] - b[c]);
    return std::sqrt(sum);
}

// The order is `to` minus `from`, so a gain is positive where the target has more energy relative
// to its own mean.
std::vector<GainPoint> envelope_difference(const Cepstrum& from, const Cepstrum& to, float highest_hz) {
    Cepstrum difference{};
    for (std::size_t c = 0; c < cepstrum_size; ++c) difference[c] = to[c] - from[c];
    return envelope_of_difference(difference, highest_hz);
}

// The inverse must use the same limit as the cepstra, because the band count sets both the cosines
// and their scale. The log gains are natural logarithms of power and become dB here.
std::vector<GainPoint> envelope_of_difference(const Cepstrum& difference, float highest_hz) {
    const auto log_gains = cosine_transform(highest_hz).log_energies_of(difference);
    std::vector<GainPoint> curve;
    for (int band = 0; band < band_count; ++band)
        curve.push_back({band_edge_hz(band + 1), db_per_neper_of_power * log_gains[std::size_t(band)]});
    return curve;
}

} // namespace corvina::speech
