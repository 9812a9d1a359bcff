/*
 * Inverts a measured response: given the result wanted, it estimates the value to ask for from
 * pairs of asked and heard values. It sorts a copy by what was heard, since the curve may be
 * stored in any order.
 */
#include "engines/classical/tts/pitch_response.hpp"

#include <algorithm>
#include <cmath>

namespace corvina::speech {

float ResponseCurve::asked_for(float wanted) const {
    if (asked_heard.empty()) return wanted;
    auto by_heard = asked_heard;
    std::sort(by_heard.begin(), by_heard.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const auto above = std::find_if(by_heard.begin(), by_heard.end(), [&](const auto& point) { return point.second >= wanted; });
    auto scaled = [&](const std::pair<float, float>& point) { return wanted * point.first / point.second; };
    if (above == by_heard.begin()) return scaled(by_heard.front());
    if (above == by_heard.end()) return scaled(by_heard.back());
    const auto below = std::prev(above);
    // With 100 heard as 90 and 200 heard as 160, a wanted 120 lies halfway on the log scale, so
    // about 141 is asked for.
    const float share = std::log(wanted / below->second) / std::log(above->second / below->second);
    return below->first * std::pow(above->first / below->first, share);
}

bool ResponseCurve::flattens() const {
    return !asked_heard.empty() &&
           std::all_of(asked_heard.begin(), asked_heard.end(), [](const auto& point) { return point.second < 0.5f * point.first; });
}

} // namespace corvina::speech
