#pragma once
// Periodograms (power per frequency bin) of Hann-windowed frames, with FFmpeg's real FFT.
#include <memory>
#include <span>
#include <vector>

#include "corvina/result.hpp"

struct AVTXContext;

namespace corvina::speech {

class Periodogram {
public:
    // Frames are zero-padded to `fft_size`, which must be no smaller than `frame_length`. Fails when the sizes
    // do not fit or FFmpeg has no real transform of that size.
    static Result<std::unique_ptr<Periodogram>> create(int frame_length, int fft_size);
    ~Periodogram();
    Periodogram(const Periodogram&) = delete;
    Periodogram& operator=(const Periodogram&) = delete;

    int frame_length() const { return int(m_window.size()); }
    int fft_size() const { return int(m_input.size()); }
    int bin_count() const { return int(m_power.size()); }

    // |X(k)|² for k = 0 … fft_size/2 of the first frame_length() samples; valid until the next call.
    std::span<const float> of(std::span<const float> frame);

private:
    struct TransformDeleter {
        void operator()(AVTXContext* context) const;
    };
    using Transform = std::unique_ptr<AVTXContext, TransformDeleter>;
    using RunTransform = void (*)(AVTXContext*, void*, void*, std::ptrdiff_t);

    Periodogram(int frame_length, int fft_size, Transform transform, RunTransform run);

    Transform m_transform;
    RunTransform m_run;
    std::vector<float> m_window;
    std::vector<float> m_input;
    std::vector<float> m_complex;
    std::vector<float> m_power;
};

} // namespace corvina::speech
