#pragma once
// The model tool's standard output: one JSON object a line, each a progress report, the prepared folder, or
// the reason it failed.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvina::speech {

struct PreparationProgress {
    std::string stage; // "download", "convert"
    std::string file;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    double rate = 0; // bytes per second
};

struct PreparationReady {
    std::filesystem::path dir;
};

struct PreparationFailed {
    std::string message;
};

using PreparationEvent = std::variant<PreparationProgress, PreparationReady, PreparationFailed>;

// Nothing for a line that is not one of the three events (the tool's own noise, a partial line).
std::optional<PreparationEvent> read_preparation_event(std::string_view line);

} // namespace corvina::speech
