/*
 * Turns one line of the model tool's output into a typed event, or into nothing. The line is
 * parsed as JSON, its "event" field picks the kind, and the field helpers replace a missing or
 * mistyped value with an empty string or 0, so odd input does not throw for its type.
 */
#include "engines/neural/preparation_events.hpp"

#include <nlohmann/json.hpp>

namespace corvina::speech {
namespace {

using nlohmann::json;

std::string text_field(const json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Byte counts are whole numbers not below 0; anything else counts as unknown.
std::uint64_t count_field(const json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number()) return 0;
    // The upper bound keeps the conversion defined, as a double too large for 64 bits must not be
    // cast. A fraction is cut off: 12.9 gives 12.
    const double value = found->get<double>();
    return value > 0 && value < 1e18 ? std::uint64_t(value) : 0;
}

} // namespace

std::optional<PreparationEvent> read_preparation_event(std::string_view line) {
    // With exceptions off, a line that is not JSON gives a discarded value, which is not an object
    // either.
    const json object = json::parse(line, nullptr, false);
    if (!object.is_object()) return std::nullopt;
    const std::string event = text_field(object, "event");
    if (event == "progress") {
        PreparationProgress progress{.stage = text_field(object, "stage"), .file = text_field(object, "file"),
                                     .done = count_field(object, "done"), .total = count_field(object, "total")};
        if (const auto rate = object.find("rate"); rate != object.end() && rate->is_number() && rate->get<double>() > 0)
            progress.rate = rate->get<double>();
        return progress;
    }
    if (event == "ready") {
        const std::string dir = text_field(object, "dir");
        // A dropped ready event leaves prepare() without a folder, so it does not load.
        if (dir.empty() || !std::filesystem::path(dir).is_absolute()) return std::nullopt;
        return PreparationReady{dir};
    }
    if (event == "error") {
        std::string message = text_field(object, "message");
        // The message must not be empty, because prepare() reads an empty failure as none
        // reported.
        if (message.empty()) message = "the model tool failed without saying why";
        return PreparationFailed{std::move(message)};
    }
    return std::nullopt;
}

} // namespace corvina::speech
