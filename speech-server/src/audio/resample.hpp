#pragma once
// Changes the sample rate of mono float audio with FFmpeg's resampler.
#include "audio/mono_audio.hpp"
#include "common/speech_error.hpp"

namespace corvina::speech {

// Errors: TooLarge when the audio holds more samples than FFmpeg takes in one call, Internal when FFmpeg's
// resampler cannot be set up or fails.
SpeechResult<MonoAudio> resample(const MonoAudio& audio, int sample_rate);

} // namespace corvina::speech
