/*
 * Computes power spectra of short frames. The constructor prepares one transform and its window;
 * each call of of() then windows a frame, pads it with zeros, transforms it and squares the
 * magnitudes. The work buffers belong to the object and are reused, so two threads must not share
 * one.
 */
#include "tts/periodogram.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

extern "C" {
#include <libavutil/tx.h>
}

namespace corvina::speech {

void Periodogram::TransformDeleter::operator()(AVTXContext* context) const { av_tx_uninit(&context); }

Periodogram::Periodogram(int frame_length, int fft_size)
    : m_window(std::size_t(frame_length)), m_input(std::size_t(fft_size)), m_complex(std::size_t(fft_size + 2)),
      m_power(std::size_t(fft_size / 2 + 1)) {
    if (frame_length <= 0 || frame_length > fft_size) throw std::invalid_argument("frame longer than the FFT");
    AVTXContext* context = nullptr;
    const float scale = 1.0f;
    // AV_TX_UNALIGNED is needed because the vectors' storage promises no SIMD alignment.
    if (av_tx_init(&context, &m_run, AV_TX_FLOAT_RDFT, 0, fft_size, &scale, AV_TX_UNALIGNED) < 0)
        throw std::runtime_error("FFT of size " + std::to_string(fft_size) + " unavailable");
    m_transform.reset(context);
    // Dividing by the length itself, not by the length less one, gives the periodic Hann window.
    for (std::size_t i = 0; i < m_window.size(); ++i)
        m_window[i] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(frame_length)));
}

Periodogram::~Periodogram() = default;

std::span<const float> Periodogram::of(std::span<const float> frame) {
    const std::size_t length = std::min(frame.size(), m_window.size());
    for (std::size_t i = 0; i < length; ++i) m_input[i] = frame[i] * m_window[i];
    // Clears the rest on each call, as a longer frame before this one may have left samples there.
    std::fill(m_input.begin() + std::ptrdiff_t(length), m_input.end(), 0.0f);
    m_run(m_transform.get(), m_complex.data(), m_input.data(), sizeof(float));
    // The output holds real and imaginary parts in turn, so bin k sits at 2k and 2k + 1.
    for (std::size_t k = 0; k < m_power.size(); ++k)
        m_power[k] = m_complex[2 * k] * m_complex[2 * k] + m_complex[2 * k + 1] * m_complex[2 * k + 1];
    return m_power;
}

} // namespace corvina::speech
