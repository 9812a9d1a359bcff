#pragma once
// A media type database for the core's tests: a few names by extension and two binary formats by their
// signature, standing in for the platform's database.
#include <array>
#include <utility>

#include "core/media_types.hpp"

namespace corvina::testing {

class TableMediaTypes final : public MediaTypes {
public:
    std::optional<std::string> of_content(std::string_view bytes) const override {
        if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
        if (bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WAVE") return "audio/x-wav";
        return std::nullopt;
    }

    std::optional<std::string> of_name(std::string_view name) const override {
        for (const auto& [extension, type] : by_extension) {
            if (name.ends_with(extension)) return std::string(type);
        }
        return std::nullopt;
    }

private:
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> by_extension{{
        {".html", "text/html"}, {".htm", "text/html"}, {".css", "text/css"}, {".js", "application/javascript"},
        {".mjs", "application/javascript"}, {".json", "application/json"}, {".svg", "image/svg+xml"},
        {".txt", "text/plain"}, {".png", "image/png"}, {".woff2", "font/woff2"},
    }};
};

} // namespace corvina::testing
