#pragma once
// How a base voice answers what it is asked for: engines miss a pitch target by a share that changes with
// the target (a voice's own model pulls towards its natural pitch), and make heard only part of the pitch
// movement asked for, by a share that changes with the movement. A few values are asked for once and the
// one that gives a wanted result is read off between them.
#include <utility>
#include <vector>

namespace corvina::speech {

// What was heard for each value asked for (positive values).
struct ResponseCurve {
    std::vector<std::pair<float, float>> asked_heard;

    // The value to ask for so that `wanted` is heard: interpolated between the measured ones on a log
    // scale and, beyond them, with the ratio of the nearest. Without measurements, `wanted`.
    float asked_for(float wanted) const;
    // Whether less than half of every value asked for is heard: a voice that flattens what it is asked.
    bool flattens() const;
};

struct PitchResponse {
    ResponseCurve centre;   // median pitch in Hz, per target mean asked for
    ResponseCurve movement; // pitch spread (see spread_of_voiced), per deviation asked for relative to the mean
};

} // namespace corvina::speech
