#pragma once
// What the matching compares between two voices: the median pitch and the mean cepstrum.
#include <optional>

#include "audio/audio_decoder.hpp"
#include "tts/mel_cepstrum.hpp"

namespace corvina::speech {

struct VoiceProfile {
    std::optional<float> median_pitch_hz; // none when too little of the audio is voiced
    Cepstrum timbre{};
    SpectralFrames frames;                 // the speech frames the timbre was averaged over
};

// Audio at any rate; it is analysed at 16 kHz.
VoiceProfile analyse_voice(const MonoAudio& audio);

} // namespace corvina::speech
