#pragma once
// A fixed equaliser: the audio filtered by a smooth gain curve given at a few frequencies. FFmpeg's
// firequalizer designs the FIR filter and applies it without delay, so the output lines up with the input.
#include <vector>

#include "audio/mono_audio.hpp"
#include "common/speech_error.hpp"

namespace corvina::speech {

struct GainPoint {
    float hz;
    float db;
};

// `curve` in rising frequency; the gain is interpolated between its points and held beyond them. An
// empty curve leaves the audio as it is. Fails with ErrorKind::Internal when FFmpeg cannot filter.
SpeechResult<MonoAudio> equalise(const MonoAudio& audio, const std::vector<GainPoint>& curve);

} // namespace corvina::speech
