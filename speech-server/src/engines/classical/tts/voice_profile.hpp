#pragma once
// What the matching compares between two voices: pitch (centre and movement), speaking rate, timbre,
// and how much of the estimate can be trusted (voiced frames heard, background noise).
#include <optional>
#include <vector>

#include "audio/mono_audio.hpp"
#include "common/speech_error.hpp"
#include "engines/classical/tts/mel_cepstrum.hpp"

namespace corvina::speech {

struct VoiceProfile {
    std::optional<float> median_pitch_hz; // none when too little of the audio is voiced
    std::optional<float> pitch_spread;    // standard deviation of ln(pitch); see spread_of_voiced
    std::optional<float> syllable_rate;   // syllables per second of speaking; see speaking_rate.hpp
    std::size_t voiced_frame_count = 0;   // 10 ms frames with a pitch
    float loudness_range_db = 0.0f;       // loud speech over the quietest frames: low when noise fills the pauses
    float carried_band_hz = SpectralFrames::sample_rate / 2.0f; // see carried_band_hz in mel_cepstrum.hpp
    Cepstrum timbre{};                    // over the carried band
    SpectralFrames frames;                // the speech frames the timbre was averaged over
};

// The pitch track of audio at any rate (track_pitch), and its median; fail when the audio cannot be resampled.
SpeechResult<std::vector<float>> pitch_track_of(const MonoAudio& audio);
SpeechResult<std::optional<float>> median_pitch_of(const MonoAudio& audio);

// Audio at any rate; it is analysed at 16 kHz. Fails when the audio cannot be resampled.
SpeechResult<VoiceProfile> analyse_voice(const MonoAudio& audio);

} // namespace corvina::speech
