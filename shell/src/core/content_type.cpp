/*
 * Picks a media type by trying sources in turn, the first answer winning. The body is checked for
 * an HTML opening, then given to the database; only when neither recognises it does the path's
 * name count. The fallback guarantees that content_type_of always returns a type.
 */
#include "content_type.hpp"

#include <array>
#include <optional>
#include <utility>

namespace corvina {
namespace {

constexpr std::string_view fallback_type = "text/html";

// Web formats that the MIME database of Debian 12 (shared-mime-info 2.2) does not know by extension; an entry
// can go once the database names the type itself.
constexpr std::array<std::pair<std::string_view, std::string_view>, 1> web_types_missing_from_database{{
    {".wasm", "application/wasm"},
}};

// In lower case; compared ignoring case.
constexpr std::array<std::string_view, 2> html_openings{"<!doctype html", "<html"};

bool is_html_space(char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\r' || character == '\f';
}

char ascii_lower(char character) { return character >= 'A' && character <= 'Z' ? char(character - 'A' + 'a') : character; }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t index = 0; index < prefix.size(); ++index) {
        // Only text is lowered, so prefix must already be in lower case: a capital in it would
        // never match.
        if (ascii_lower(text[index]) != prefix[index]) return false;
    }
    return true;
}

std::optional<std::string> type_from_name(std::string_view path, const MediaTypes& database) {
    if (path.empty()) return std::nullopt;
    // The database is asked first, so the table above only fills its gaps and never overrides it.
    if (auto type = database.of_name(path)) return type;
    for (const auto& [extension, mime] : web_types_missing_from_database) {
        if (path.ends_with(extension)) return std::string(mime);
    }
    return std::nullopt;
}

} // namespace

bool looks_like_html(std::string_view body) {
    std::size_t start = 0;
    while (start < body.size() && is_html_space(body[start])) ++start;
    const auto rest = body.substr(start);
    for (const auto opening : html_openings) {
        // The size check keeps the index after the opening in range, so a body of just "<html" is
        // not HTML. The character there must end the tag name: "<html>" passes, "<htmlx>" does
        // not.
        if (starts_with_ignoring_case(rest, opening) && rest.size() > opening.size() &&
            (is_html_space(rest[opening.size()]) || rest[opening.size()] == '>')) {
            return true;
        }
    }
    return false;
}

std::string content_type_of(std::string_view path, std::string_view body, const MediaTypes& database) {
    if (looks_like_html(body)) return "text/html";
    // An empty body has no bytes to judge, so its type comes from the name or the fallback.
    if (!body.empty()) {
        if (auto type = database.of_content(body)) return std::move(*type);
    }
    if (auto type = type_from_name(path, database)) return std::move(*type);
    return std::string(fallback_type);
}

} // namespace corvina
