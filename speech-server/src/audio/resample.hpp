#pragma once
// Changes the sample rate of mono float audio with FFmpeg's resampler.
#include "audio/audio_decoder.hpp"

namespace corvina::speech {

MonoAudio resample(const MonoAudio& audio, int sample_rate);

} // namespace corvina::speech
