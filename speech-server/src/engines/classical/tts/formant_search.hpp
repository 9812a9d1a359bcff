#pragma once
// The formant shift that brings a voice's spectral envelope closest to a target's.
#include "engines/classical/tts/mel_cepstrum.hpp"

namespace corvina::speech {

struct FormantRange {
    float lowest = 0.80f;
    float highest = 1.25f;
};

struct FormantMatch {
    float scale = 1.0f;     // frequency factor for the envelope (1 = unchanged)
    float distance = 0.0f;  // cepstral distance to the target after the shift
};

// Tries the scales of `range` on the voice's own frames (a closed loop on the analysis, without
// re-synthesising) and returns the one with the smallest cepstral distance to `target`, compared over the
// band the target carries (see mean_cepstrum).
FormantMatch best_formant_scale(const SpectralFrames& voice, const Cepstrum& target, FormantRange range = {},
                                float target_band_hz = SpectralFrames::sample_rate / 2.0f);

} // namespace corvina::speech
