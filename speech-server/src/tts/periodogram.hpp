#pragma once
// Periodograms (power per frequency bin) of Hann-windowed frames, with FFmpeg's real FFT.
#include <memory>
#include <span>
#include <vector>

struct AVTXContext;

namespace corvina::speech {

class Periodogram {
public:
    // `fft_size` must be a power of two no smaller than `frame_length`; frames are zero-padded to it.
    Periodogram(int frame_length, int fft_size);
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

    std::unique_ptr<AVTXContext, TransformDeleter> m_transform;
    void (*m_run)(AVTXContext*, void*, void*, std::ptrdiff_t) = nullptr;
    std::vector<float> m_window;
    std::vector<float> m_input;
    std::vector<float> m_complex;
    std::vector<float> m_power;
};

} // namespace corvina::speech
