#pragma once
// What the matching compares between two voices: the median pitch and the mean cepstrum.
#include <optional>

#include "audio/mono_audio.hpp"
#include "common/speech_error.hpp"
#include "tts/mel_cepstrum.hpp"

namespace corvina::speech {

struct VoiceProfile {
    std::optional<float> median_pitch_hz; // none when too little of the audio is voiced
    Cepstrum timbre{};
    SpectralFrames frames;                 // the speech frames the timbre was averaged over
};

// Audio at any rate; it is analysed at 16 kHz. Fails when the audio cannot be resampled.
SpeechResult<VoiceProfile> analyse_voice(const MonoAudio& audio);

} // namespace corvina::speech
