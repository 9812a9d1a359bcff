// The platform's media type database as the page store uses it: binary formats from their bytes, text
// formats only from their names.
#include "gtk/gio_media_types.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

namespace corvina::gtk {
namespace {

using namespace std::string_view_literals;

// Compared as the MIME database compares types: Debian 13's names some by their newer names (audio/vnd.wave
// for audio/x-wav, text/javascript for application/javascript), the older as aliases.
bool same_type(const std::optional<std::string>& actual, std::string_view expected) {
    if (expected.empty()) return !actual;
    return actual && g_content_type_equals(actual->c_str(), std::string(expected).c_str());
}

TEST(GioMediaTypes, KnowsBinaryFormatsByTheirBytesAndLeavesTextToTheName) {
    const GioMediaTypes database;
    const std::pair<std::string_view, std::string_view> contents[] = {
        {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0"sv, "image/png"},
        {"RIFF\x24\0\0\0WAVEfmt \x10\0\0\0"sv, "audio/x-wav"},
        {"body { color: red }", ""},
        {"function f() {}", ""},
        {"hello", ""},
    };
    for (const auto& [bytes, expected] : contents) {
        const auto actual = database.of_content(bytes);
        EXPECT_TRUE(same_type(actual, expected)) << "\"" << bytes << "\": " << actual.value_or("none");
    }
    const std::pair<std::string_view, std::string_view> names[] = {
        {"style.css", "text/css"},       {"app.js", "application/javascript"}, {"icon.svg", "image/svg+xml"},
        {"data.json", "application/json"}, {"fonts/a.woff2", "font/woff2"},     {"page.htm", "text/html"},
        {"data.xyz", ""},                {"health", ""},
    };
    for (const auto& [name, expected] : names) {
        const auto actual = database.of_name(name);
        EXPECT_TRUE(same_type(actual, expected)) << name << ": " << actual.value_or("none");
    }
}

} // namespace
} // namespace corvina::gtk
