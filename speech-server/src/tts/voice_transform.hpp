#pragma once
// One Rubber Band pass that moves a voice's pitch and formants and keeps its duration.
#include "audio/mono_audio.hpp"
#include "common/speech_error.hpp"

namespace corvina::speech {

struct VoiceTransform {
    double pitch_scale = 1.0;   // factor for the fundamental frequency
    double formant_scale = 1.0; // factor for the spectral envelope, independent of the pitch
};

// Fails with ErrorKind::Internal when Rubber Band gives back no audio for audio that has some.
SpeechResult<MonoAudio> transform_voice(const MonoAudio& audio, const VoiceTransform& transform);

// Scales the samples so that the loudest reaches `peak` (silence stays silence).
void normalise_peak(MonoAudio& audio, float peak);

} // namespace corvina::speech
