#include "content_type.hpp"

#include <gio/gio.h>

#include <array>
#include <optional>
#include <utility>

#include "glib_memory.hpp"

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

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t index = 0; index < prefix.size(); ++index) {
        if (g_ascii_tolower(text[index]) != prefix[index]) return false;
    }
    return true;
}

std::string mime_type_of(const gchar* content_type) {
    const GCharPtr mime(g_content_type_get_mime_type(content_type));
    return mime ? std::string(mime.get()) : std::string(fallback_type);
}

// A type recognised from the body's bytes. Text formats are left to the extension: the database's guesses
// for plain text are unreliable (a script can come out as MATLAB source, a style sheet as C).
std::optional<std::string> type_from_leading_bytes(std::string_view body) {
    if (body.empty()) return std::nullopt;
    gboolean uncertain = TRUE;
    const GCharPtr type(g_content_type_guess(nullptr, reinterpret_cast<const guchar*>(body.data()), body.size(),
                                            &uncertain));
    if (!type || uncertain || g_content_type_is_unknown(type.get()) ||
        g_content_type_is_a(type.get(), "text/plain")) {
        return std::nullopt;
    }
    return mime_type_of(type.get());
}

std::optional<std::string> type_from_name(std::string_view path) {
    if (path.empty()) return std::nullopt;
    const std::string name(path);
    const GCharPtr type(g_content_type_guess(name.c_str(), nullptr, 0, nullptr));
    if (type && !g_content_type_is_unknown(type.get())) return mime_type_of(type.get());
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
        if (starts_with_ignoring_case(rest, opening) && rest.size() > opening.size() &&
            (is_html_space(rest[opening.size()]) || rest[opening.size()] == '>')) {
            return true;
        }
    }
    return false;
}

std::string content_type_of(std::string_view path, std::string_view body) {
    if (looks_like_html(body)) return "text/html";
    if (auto type = type_from_leading_bytes(body)) return std::move(*type);
    if (auto type = type_from_name(path)) return std::move(*type);
    return std::string(fallback_type);
}

} // namespace corvina
