#include "audio/spectral_filter.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>

extern "C" {
#include <libavutil/tx.h>
}

namespace corvina::speech {
namespace {

// Frames four hops long: Hann windows a quarter apart add up to a constant, so unchanged frames give the
// input back. The transform is twice a frame, so that a gain curve's short response does not wrap.
constexpr std::size_t hops_per_frame = 4;
constexpr float window_sum = 2.0f; // of periodic Hann windows at a quarter's overlap

struct TransformDeleter {
    void operator()(AVTXContext* context) const { av_tx_uninit(&context); }
};
using Transform = std::unique_ptr<AVTXContext, TransformDeleter>;

struct RealTransform {
    Transform context;
    av_tx_fn run = nullptr;
};

SpeechResult<RealTransform> real_transform(int size, bool inverse) {
    AVTXContext* context = nullptr;
    av_tx_fn run = nullptr;
    const float scale = inverse ? 1.0f / float(size) : 1.0f;
    if (av_tx_init(&context, &run, AV_TX_FLOAT_RDFT, inverse ? 1 : 0, size, &scale, AV_TX_UNALIGNED) < 0)
        return Error{ErrorKind::Internal, "FFmpeg has no real FFT of size " + std::to_string(size)};
    return RealTransform{Transform(context), run};
}

// The curve's linear amplitude at every bin, interpolated in dB between its points and held beyond them.
void amplitudes_at_bins(const std::vector<GainPoint>& curve, double bin_hz, std::vector<float>& out) {
    std::size_t point = 0;
    for (std::size_t bin = 0; bin < out.size(); ++bin) {
        const auto hz = float(double(bin) * bin_hz);
        while (point < curve.size() && curve[point].hz < hz) ++point;
        float db = 0.0f;
        if (point == 0) {
            db = curve.front().db;
        } else if (point == curve.size()) {
            db = curve.back().db;
        } else {
            const GainPoint& below = curve[point - 1];
            const GainPoint& above = curve[point];
            db = below.db + (above.db - below.db) * (hz - below.hz) / (above.hz - below.hz);
        }
        out[bin] = std::pow(10.0f, db / 20.0f);
    }
}

} // namespace

SpeechResult<MonoAudio> filter_with_track(const MonoAudio& audio, const GainTrack& track) {
    if (track.curves.empty() || audio.samples.empty()) return audio;
    const auto hop = std::max<std::size_t>(1, std::size_t(std::lround(track.hop_seconds * audio.sample_rate)));
    const std::size_t frame = hop * hops_per_frame;
    const std::size_t size = std::bit_ceil(2 * frame);
    const std::size_t pad = (size - frame) / 2; // the frame sits in the middle of the transform
    auto forward = TRY(real_transform(int(size), false));
    auto inverse = TRY(real_transform(int(size), true));

    std::vector<float> window(frame);
    for (std::size_t i = 0; i < frame; ++i)
        window[i] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(frame)));
    std::vector<float> buffer(size), filtered(size);
    std::vector<std::complex<float>> spectrum(size / 2 + 1);
    std::vector<float> amplitudes(spectrum.size());
    const double bin_hz = double(audio.sample_rate) / double(size);

    const auto length = std::ptrdiff_t(audio.samples.size());
    std::vector<float> output(audio.samples.size(), 0.0f);
    // Frames start early enough that every sample is covered by four of them.
    for (auto start = -std::ptrdiff_t(frame - hop); start < length; start += std::ptrdiff_t(hop)) {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        for (std::size_t i = 0; i < frame; ++i) {
            const std::ptrdiff_t at = start + std::ptrdiff_t(i);
            if (at >= 0 && at < length) buffer[pad + i] = audio.samples[std::size_t(at)] * window[i];
        }
        forward.run(forward.context.get(), spectrum.data(), buffer.data(), sizeof(float));
        const double centre = (double(start) + double(frame) / 2.0) / audio.sample_rate;
        const double index = std::round((centre - track.first_seconds) / track.hop_seconds);
        const auto curve = std::size_t(std::clamp(index, 0.0, double(track.curves.size() - 1)));
        if (track.curves[curve].empty()) {
            std::fill(amplitudes.begin(), amplitudes.end(), 1.0f);
        } else {
            amplitudes_at_bins(track.curves[curve], bin_hz, amplitudes);
        }
        for (std::size_t bin = 0; bin < spectrum.size(); ++bin) spectrum[bin] *= amplitudes[bin];
        inverse.run(inverse.context.get(), filtered.data(), spectrum.data(), sizeof(std::complex<float>));
        for (std::size_t i = 0; i < size; ++i) {
            const std::ptrdiff_t at = start - std::ptrdiff_t(pad) + std::ptrdiff_t(i);
            if (at >= 0 && at < length) output[std::size_t(at)] += filtered[i] / window_sum;
        }
    }
    return MonoAudio{std::move(output), audio.sample_rate};
}

} // namespace corvina::speech
