#pragma once
// What a speech service tells of its engines: for each capability, which engines can serve it and how far
// each is with its model. /health answers it, and the server logs its changes.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvina::speech {

// How far one engine is with the model behind one capability.
enum class ModelState { Loading, Ready, Unavailable };

struct LoadProgress {
    std::string stage;        // "download", "convert", "load", …
    std::uint64_t done = 0;   // bytes while downloading, steps in other stages
    std::uint64_t total = 0;  // 0 while unknown
};

struct EngineHealth {
    std::string engine;
    std::string model;
    ModelState state = ModelState::Loading;
    LoadProgress progress; // while loading
    std::string why;       // when unavailable: one line for a person

    static EngineHealth ready(std::string engine, std::string model) {
        return {std::move(engine), std::move(model), ModelState::Ready, {}, {}};
    }
    static EngineHealth loading(std::string engine, std::string model, std::string stage) {
        return {std::move(engine), std::move(model), ModelState::Loading, {std::move(stage), 0, 0}, {}};
    }
    static EngineHealth unavailable(std::string engine, std::string model, std::string why) {
        return {std::move(engine), std::move(model), ModelState::Unavailable, {}, std::move(why)};
    }
};

// The engines that can serve one capability, the preferred first; the first ready one serves it.
struct CapabilityHealth {
    std::vector<EngineHealth> engines;

    const EngineHealth* serving() const {
        for (const EngineHealth& engine : engines) {
            if (engine.state == ModelState::Ready) return &engine;
        }
        return nullptr;
    }
};

struct ServiceHealth {
    CapabilityHealth transcription;
    CapabilityHealth synthesis;
};

std::string_view state_name(ModelState state);

// "openai/whisper-base (neural): loading, download 12.0 of 145.2 MB" (or "convert 1 of 3"), "… ready",
// "… unavailable: why".
std::string describe(const EngineHealth& engine);

// The detail of a 503 for a capability that no engine serves now, e.g. "Transcription is not available
// yet: openai/whisper-base (neural) is loading, download 12.0 of 145.2 MB".
std::string unavailable_detail(std::string_view capability, const CapabilityHealth& health);

} // namespace corvina::speech
