#pragma once
// A time-varying equaliser: the audio cut into overlapping frames, each frame's spectrum scaled by its own
// smooth gain curve and the frames added back (a short-time Fourier transform with overlap-add). The
// speech keeps its own harmonics and phase; only its envelope changes, from moment to moment.
#include <vector>

#include "audio/equaliser.hpp"
#include "audio/mono_audio.hpp"
#include "common/speech_error.hpp"

namespace corvina::speech {

// One gain curve (as for equalise) every `hop_seconds`, curve i for the moment first_seconds + i × hop.
struct GainTrack {
    double hop_seconds = 0.01;
    double first_seconds = 0.0;
    std::vector<std::vector<GainPoint>> curves;
};

// Each frame takes the curve of the moment nearest its centre, the first or last beyond the track. An empty
// track leaves the audio as it is. Fails with ErrorKind::Internal when FFmpeg has no transform of the size.
SpeechResult<MonoAudio> filter_with_track(const MonoAudio& audio, const GainTrack& track);

} // namespace corvina::speech
