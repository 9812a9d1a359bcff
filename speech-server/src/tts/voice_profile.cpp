#include "tts/voice_profile.hpp"

#include <algorithm>

#include "audio/resample.hpp"
#include "tts/pitch_tracker.hpp"

namespace corvina::speech {

VoiceProfile analyse_voice(const MonoAudio& audio) {
    const MonoAudio analysed = resample(audio, SpectralFrames::sample_rate);
    const std::vector<float> pitch = track_pitch(analysed.samples, analysed.sample_rate);
    std::vector<bool> voiced(pitch.size());
    std::transform(pitch.begin(), pitch.end(), voiced.begin(), [](float hz) { return hz > 0.0f; });

    VoiceProfile profile;
    profile.median_pitch_hz = median_of_voiced(pitch);
    profile.frames = voiced_frames(analysed.samples, voiced);
    profile.timbre = mean_cepstrum(profile.frames);
    return profile;
}

} // namespace corvina::speech
