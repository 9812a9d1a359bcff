#pragma once
// How a base voice answers a pitch target: engines miss a target by a share that changes with the
// target (a voice's own model pulls towards its natural pitch), so a few targets are asked for once and
// the one that gives a wanted pitch is read off between them.
#include <utility>
#include <vector>

namespace corvina::speech {

struct PitchResponse {
    std::vector<std::pair<float, float>> asked_heard; // median pitch heard per target asked for, in Hz

    // The target that should be heard as `wanted_hz`: interpolated between the measured targets on a
    // log scale and, beyond them, with the ratio of the nearest. Without measurements, `wanted_hz`.
    float target_for(float wanted_hz) const;
};

} // namespace corvina::speech
