#pragma once
// Mel-frequency cepstral coefficients of speech, for comparing the timbre of two voices.
#include <array>
#include <span>
#include <vector>

#include "audio/equaliser.hpp"
#include "corvina/result.hpp"

namespace corvina::speech {

// c1 … c12: the spectral envelope's shape without its overall level (c0).
constexpr std::size_t cepstrum_size = 12;
using Cepstrum = std::array<float, cepstrum_size>;

// The power spectra of the voiced frames of a recording, each of SpectralFrames::bin_count values, at
// 16 kHz. Voiced frames carry the formants and depend far less on what is said than fricatives and
// pauses do. Kept so that they can be re-analysed with the spectral envelope stretched along the
// frequency axis, as a formant shift would stretch it.
struct SpectralFrames {
    static constexpr int sample_rate = 16000;
    static constexpr int bin_count = 257;
    std::vector<float> power; // frame after frame

    std::size_t frame_count() const { return power.size() / bin_count; }
};

// `samples` at SpectralFrames::sample_rate; frame i starts at hop i of the analysis framing and is kept
// when `voiced[i]` is true. Fails only when FFmpeg cannot make the transform.
Result<SpectralFrames> voiced_frames(std::span<const float> samples, const std::vector<bool>& voiced);

// The highest frequency a recording carries: the top of its mean spectrum below the first cliff between two
// mel bands. A recording sampled at 8 kHz, as telephone speech is, carries nothing above 4 kHz, and that
// says nothing about the voice. Half the sample rate when every band carries.
float carried_band_hz(const SpectralFrames& frames);

// The mean cepstrum of the frames after scaling every frequency by `formant_scale` (1 leaves them as they
// are), over the mel bands below `highest_hz`: two recordings compared over the band they share, so that a
// missing top reads as neither dull nor bright. Cepstra taken over different bands do not compare.
Cepstrum mean_cepstrum(const SpectralFrames& frames, float formant_scale = 1.0f,
                       float highest_hz = SpectralFrames::sample_rate / 2.0f);

// The cepstrum of every frame over the mel bands below `highest_hz`, frame after frame.
std::vector<Cepstrum> frame_cepstra(const SpectralFrames& frames, float highest_hz = SpectralFrames::sample_rate / 2.0f);

// The level of every mel band of every frame in dB, less the frame's mean over the bands below `highest_hz`;
// the bands above are 0. The whole envelope, where a cepstrum keeps only its broad shape.
constexpr std::size_t mel_band_count = 26;
using BandLevels = std::array<float, mel_band_count>;
std::vector<BandLevels> frame_band_levels(const SpectralFrames& frames, float highest_hz = SpectralFrames::sample_rate / 2.0f);
// The gains that change every mel band by its level in `levels`, at the bands' centres.
std::vector<GainPoint> gains_of_band_levels(const BandLevels& levels);

float cepstral_distance(const Cepstrum& a, const Cepstrum& b);

// The gain at the centre of every mel band that moves the mean envelope `from` to `to`: the difference of
// the cepstra taken back to the bands. Without c0 the overall level stays, and with only c1 … c12 the
// curve is smooth: it reshapes the envelope, never single harmonics.
// Both cepstra are taken over the bands below `highest_hz`; the gain above them is 0 dB.
std::vector<GainPoint> envelope_difference(const Cepstrum& from, const Cepstrum& to,
                                           float highest_hz = SpectralFrames::sample_rate / 2.0f);
// The same for a difference of cepstra already taken.
std::vector<GainPoint> envelope_of_difference(const Cepstrum& difference,
                                              float highest_hz = SpectralFrames::sample_rate / 2.0f);

} // namespace corvina::speech
