#pragma once
// How a base voice's spectral envelope becomes a reference speaker's, sound by sound. Learned from parallel
// speech: the base voice reads the reference's own words, and dynamic time warping pairs the moments that
// say the same thing. Each confident pair is an exemplar: the base voice's spectrum of a sound and how the
// reference's differs from it. A moment of new speech takes the mean difference of the exemplars nearest to
// its own spectrum among those of its own class of sound (the base voice's phones say which), leaning on the speaker's overall mapping (the difference as a linear function of the
// spectrum, which reaches sounds the reference lacks), and is filtered with it, so that its harmonics,
// phase and clarity stay the engine's own.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "audio/mono_audio.hpp"
#include "audio/spectral_filter.hpp"
#include "common/speech_error.hpp"
#include "engines/classical/tts/mel_cepstrum.hpp"
#include "engines/classical/tts/sound_classes.hpp"

namespace corvina::speech {

// A shift of the envelope as a linear function of a cepstrum c: intercept + Σ c[i] · slopes[i].
struct LinearShift {
    BandLevels intercept{};
    std::array<BandLevels, cepstrum_size> slopes{};

    BandLevels at(const Cepstrum& cepstrum) const;
};

// The linear shift that best gives `shifts` from `exemplars` (one for one), by ridge regression: the slopes
// are drawn towards none, so that a few seconds of speech, whose coefficients move together, fit no wild
// slopes, and exemplars that are all alike give their mean shift. The intercept is free.
LinearShift fit_linear_shift(const std::vector<Cepstrum>& exemplars, const std::vector<BandLevels>& shifts);

struct SpectralConversion {
    float highest_hz = SpectralFrames::sample_rate / 2.0f; // the band the cepstra span: the reference's carried band
    Cepstrum base_mean{};                // the base reading's mean cepstrum; new speech is compared about it
    std::vector<Cepstrum> exemplars;     // the base voice's paired moments, about base_mean
    std::vector<BandLevels> shifts;      // each exemplar's reference envelope less its base envelope, in dB a band
    LinearShift overall_mapping;         // the shifts fitted over the exemplars, for every sound alike
    std::vector<float> level_shifts_db;  // each exemplar's reference level less its base level, about their mean
    std::vector<std::optional<SoundClass>> exemplar_sounds; // each exemplar's class of sound, where the engine told
    double aligned_seconds = 0.0;        // of paired speech learned from
};

// What learning gave: a conversion, or why there is none (the caller falls back to a global envelope).
struct LearnedConversion {
    std::optional<SpectralConversion> conversion;
    std::string fallback; // "too little speech to align", "the words do not fit the sound"; empty with a conversion
    float fit = 0.0f;     // the words' alignment cost over an unrelated reading's: below 1 when they fit
};

// `reference`, `reading` (the base voice speaking the reference's words, with its sounds where the engine
// tells them) and `unrelated` (the base voice speaking other words, the yardstick of a poor fit), at any
// rates; the cepstra span the band below `carried_band_hz`. Fails only when the audio cannot be resampled or
// analysed.
SpeechResult<LearnedConversion> learn_conversion(const MonoAudio& reference, const MonoAudio& reading,
                                                 const SoundTimeline& reading_sounds, const MonoAudio& unrelated,
                                                 float carried_band_hz);

// The gain curves that move `speech` (the base voice, any rate, with its sounds where the engine tells them)
// towards the reference, one every 10 ms, each within ±largest_gain_db.
SpeechResult<GainTrack> conversion_track(const MonoAudio& speech, const SoundTimeline& sounds,
                                         const SpectralConversion& conversion, float largest_gain_db);

// `speech` filtered with its conversion_track.
SpeechResult<MonoAudio> convert_envelope(const MonoAudio& speech, const SoundTimeline& sounds,
                                         const SpectralConversion& conversion, float largest_gain_db);

} // namespace corvina::speech
