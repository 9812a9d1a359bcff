/*
 * Computes the power spectrum of one frame at a time with an FFmpeg transform whose context,
 * window and buffers are set up once and reused. Creation checks the sizes and can fail, so the
 * constructor is private and receives a finished transform. Because the buffers are shared between
 * calls, one object must not serve two threads at once.
 */
#include "engines/classical/tts/periodogram.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

extern "C" {
#include <libavutil/tx.h>
}

namespace corvina::speech {

// av_tx_uninit wants the address of the pointer and clears it, which here affects just the local
// copy.
void Periodogram::TransformDeleter::operator()(AVTXContext* context) const { av_tx_uninit(&context); }

Result<std::unique_ptr<Periodogram>> Periodogram::create(int frame_length, int fft_size) {
    if (frame_length <= 0 || frame_length > fft_size)
        return Error{"a frame of " + std::to_string(frame_length) + " samples does not fit an FFT of " +
                     std::to_string(fft_size)};
    AVTXContext* context = nullptr;
    RunTransform run = nullptr;
    const float scale = 1.0f;
    if (av_tx_init(&context, &run, AV_TX_FLOAT_RDFT, 0, fft_size, &scale, AV_TX_UNALIGNED) < 0)
        return Error{"FFmpeg has no real FFT of size " + std::to_string(fft_size)};
    return std::unique_ptr<Periodogram>(new Periodogram(frame_length, fft_size, Transform(context), run));
}

// The real transform writes fft_size / 2 + 1 complex values as pairs of floats, hence fft_size +
// 2: 514 floats for a size of 512.
Periodogram::Periodogram(int frame_length, int fft_size, Transform transform, RunTransform run)
    : m_transform(std::move(transform)), m_run(run), m_window(std::size_t(frame_length)),
      m_input(std::size_t(fft_size)), m_complex(std::size_t(fft_size + 2)), m_power(std::size_t(fft_size / 2 + 1)) {
    for (std::size_t i = 0; i < m_window.size(); ++i)
        m_window[i] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(frame_length)));
}

Periodogram::~Periodogram() = default;

std::span<const float> Periodogram::of(std::span<const float> frame) {
    const std::size_t length = std::min(frame.size(), m_window.size());
    for (std::size_t i = 0; i < length; ++i) m_input[i] = frame[i] * m_window[i];
    // The buffer still holds the previous frame, so the rest must be cleared each time.
    std::fill(m_input.begin() + std::ptrdiff_t(length), m_input.end(), 0.0f);
    m_run(m_transform.get(), m_complex.data(), m_input.data(), sizeof(float));
    for (std::size_t k = 0; k < m_power.size(); ++k)
        m_power[k] = m_complex[2 * k] * m_complex[2 * k] + m_complex[2 * k + 1] * m_complex[2 * k + 1];
    return m_power;
}

} // namespace corvina::speech
