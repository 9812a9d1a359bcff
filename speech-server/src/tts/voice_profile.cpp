#include "tts/voice_profile.hpp"

#include <algorithm>

#include "audio/resample.hpp"
#include "tts/pitch_tracker.hpp"

namespace corvina::speech {

namespace {

// Speech's fundamental lies far below 4 kHz, and YIN's cost grows with the square of the rate.
constexpr int pitch_tracking_rate = 8000;

} // namespace

SpeechResult<VoiceProfile> analyse_voice(const MonoAudio& audio) {
    const auto analysed = resample(audio, SpectralFrames::sample_rate);
    if (!analysed) return Unexpected{analysed.error()};
    // Both analyses step by 10 ms, so pitch frame i and spectral frame i start at the same moment.
    const auto for_pitch = resample(audio, pitch_tracking_rate);
    if (!for_pitch) return Unexpected{for_pitch.error()};
    const std::vector<float> pitch = track_pitch(for_pitch->samples, for_pitch->sample_rate);
    std::vector<bool> voiced(pitch.size());
    std::transform(pitch.begin(), pitch.end(), voiced.begin(), [](float hz) { return hz > 0.0f; });

    VoiceProfile profile;
    profile.median_pitch_hz = median_of_voiced(pitch);
    profile.frames = voiced_frames(analysed->samples, voiced);
    profile.timbre = mean_cepstrum(profile.frames);
    return profile;
}

} // namespace corvina::speech
