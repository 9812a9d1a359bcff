/*
 * Turns the health records of engines into English for people. describe gives one engine's state
 * in a line, and unavailable_detail picks the one engine that best explains why a capability has
 * no service. Both take the wording of a load from progress_text, so the same progress reads alike
 * in either. Nothing is stored between calls.
 */
#include "service/service_health.hpp"

#include <algorithm>
#include <cstdio>

namespace corvina::speech {
namespace {

// Bytes in MB, or in kB for a small file, with one decimal.
std::string in_unit(std::uint64_t bytes, bool kilobytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(bytes) / (kilobytes ? 1e3 : 1e6));
    return text;
}

std::string progress_text(const LoadProgress& progress) {
    std::string text = progress.stage.empty() ? std::string("starting") : progress.stage;
    // With both counts at zero there is nothing to measure yet, so the stage name stands alone.
    if (progress.done == 0 && progress.total == 0) return text;
    if (progress.stage != "download") {
        text += " " + std::to_string(progress.done);
        return progress.total > 0 ? text + " of " + std::to_string(progress.total) : text;
    }
    // The larger count picks one unit for both: 500 of 20000 bytes reads "0.5 of 20.0 kB", not a
    // mix of units.
    const bool kilobytes = std::max(progress.done, progress.total) < 1000000;
    const char* unit = kilobytes ? " kB" : " MB";
    text += " " + in_unit(progress.done, kilobytes);
    return (progress.total > 0 ? text + " of " + in_unit(progress.total, kilobytes) : text) + unit;
}

} // namespace

std::string_view state_name(ModelState state) {
    switch (state) {
    case ModelState::Loading: return "loading";
    case ModelState::Ready: return "ready";
    // Leaving the switch here lets a value outside the enumerators end in the same text.
    case ModelState::Unavailable: break;
    }
    return "unavailable";
}

std::string describe(const EngineHealth& engine) {
    std::string text = (engine.model.empty() ? std::string("no model") : engine.model) + " (" + engine.engine + "): " +
                       std::string(state_name(engine.state));
    if (engine.state == ModelState::Loading) text += ", " + progress_text(engine.progress);
    if (engine.state == ModelState::Unavailable && !engine.why.empty()) text += ": " + engine.why;
    return text;
}

std::string unavailable_detail(std::string_view capability, const CapabilityHealth& health) {
    // An engine still loading is reported ahead of one that failed, wherever it stands in the
    // list, so this loop must finish before a failure's reason is used.
    for (const EngineHealth& engine : health.engines) {
        if (engine.state == ModelState::Loading)
            return std::string(capability) + " is not available yet: " + engine.model + " (" + engine.engine +
                   ") is loading, " + progress_text(engine.progress);
    }
    std::string detail = std::string(capability) + " is unavailable";
    for (const EngineHealth& engine : health.engines) {
        if (!engine.why.empty()) return detail + ": " + engine.why;
    }
    return detail;
}

} // namespace corvina::speech
