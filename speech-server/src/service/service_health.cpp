#include "service/service_health.hpp"

#include <cstdio>

namespace corvina::speech {
namespace {

std::string megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(bytes) / 1e6);
    return text;
}

std::string progress_text(const LoadProgress& progress) {
    std::string text = progress.stage.empty() ? std::string("starting") : progress.stage;
    const bool bytes = progress.stage == "download";
    const auto amount = [bytes](std::uint64_t count) { return bytes ? megabytes(count) : std::to_string(count); };
    if (progress.total > 0) {
        text += " " + amount(progress.done) + " of " + amount(progress.total) + (bytes ? " MB" : "");
    } else if (progress.done > 0) {
        text += " " + amount(progress.done) + (bytes ? " MB" : "");
    }
    return text;
}

} // namespace

std::string_view state_name(ModelState state) {
    switch (state) {
    case ModelState::Loading: return "loading";
    case ModelState::Ready: return "ready";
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
