#pragma once
// What the shell asks of the platform's media type database when it answers a page request. The platform
// backend gives the database (GIO's shared MIME database on Linux); the core decides how to use it.
#include <optional>
#include <string>
#include <string_view>

namespace corvina {

class MediaTypes {
public:
    virtual ~MediaTypes() = default;
    // The type that a content's leading bytes show surely, as a MIME type; none when unsure, or when they show
    // only text of some kind.
    virtual std::optional<std::string> of_content(std::string_view bytes) const = 0;
    // The type that the database knows for a file name, by its extension.
    virtual std::optional<std::string> of_name(std::string_view name) const = 0;
};

// A database that knows no type, where the shell's own rules alone decide (HTML, then the fallback).
class NoMediaTypes final : public MediaTypes {
public:
    std::optional<std::string> of_content(std::string_view) const override { return std::nullopt; }
    std::optional<std::string> of_name(std::string_view) const override { return std::nullopt; }
};

} // namespace corvina
