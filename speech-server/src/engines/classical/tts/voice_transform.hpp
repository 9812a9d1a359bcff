#pragma once
// Moving a voice's pitch and formants: one Rubber Band pass that keeps the duration, or plain resampling,
// which moves pitch, formants and pace together at a small fraction of the stretcher's cost.
#include "audio/mono_audio.hpp"
#include "common/speech_error.hpp"

namespace corvina::speech {

struct VoiceTransform {
    double pitch_scale = 1.0;   // factor for the fundamental frequency
    double formant_scale = 1.0; // factor for the spectral envelope, independent of the pitch
};

// Fails with ErrorKind::Internal when Rubber Band gives back no audio for audio that has some.
SpeechResult<MonoAudio> transform_voice(const MonoAudio& audio, const VoiceTransform& transform);

// Plays the audio `factor` times as fast at its own sample rate: pitch and formants rise by `factor`, the
// duration falls by it. Errors as resample().
SpeechResult<MonoAudio> play_faster(MonoAudio audio, double factor);

// Scales the samples so that the loudest reaches `peak` (silence stays silence).
void normalise_peak(MonoAudio& audio, float peak);

} // namespace corvina::speech
