#pragma once
// Removes stationary background noise from a reference recording before it is analysed, with the
// Speex preprocessor, so that hiss does not pull the timbre estimate towards itself.
#include "audio/mono_audio.hpp"
#include "common/speech_error.hpp"

namespace corvina::speech {

// Audio at any rate; the frame length follows the rate (20 ms). Fails with ErrorKind::Internal when the
// Speex preprocessor cannot be set up.
SpeechResult<MonoAudio> suppress_noise(MonoAudio audio);

} // namespace corvina::speech
