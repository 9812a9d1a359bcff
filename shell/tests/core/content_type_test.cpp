#include "core/content_type.hpp"

#include <gtest/gtest.h>

#include <string>

#include "table_media_types.hpp"

namespace corvina {
namespace {

using namespace std::string_view_literals;

constexpr auto png_bytes = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0"sv;
constexpr auto wav_bytes = "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0"sv;
constexpr auto wasm_bytes = "\0asm\x01\0\0\0"sv;

struct TypeCase {
    std::string_view path;
    std::string_view body;
    std::string_view expected;
};

// The decision order over a database of a few known types; the platform's own database is tested with the
// platform.
TEST(ContentType, LeadingBytesThenExtensionThenHtml) {
    const TypeCase cases[] = {
        {"index.html", "<!DOCTYPE html><title>x</title>", "text/html"},
        // The HTML sniff: after white space, any letter case, beats the extension.
        {"style.css", "<!doctype html>", "text/html"},
        {"health", " \t\r\n\f<HTML lang=\"en\">", "text/html"},
        {"data.json", "<!DocType HTML>", "text/html"},
        {"x", "<html>", "text/html"},
        {"sheet.css", "<htmlx>", "text/css"},
        {"sheet.css", "<!doctype htmlx>", "text/css"},
        {"sheet.css", "x<html>", "text/css"},
        // Binary formats recognised from their bytes, whatever the name.
        {"logo.png", png_bytes, "image/png"},
        {"logo", png_bytes, "image/png"},
        {"logo.txt", png_bytes, "image/png"},
        {"voice", wav_bytes, "audio/x-wav"},
        // Text formats follow the extension, even where the bytes look like something else.
        {"style.css", "body { color: red }", "text/css"},
        {"style.css", "/* theme */ body {}", "text/css"},
        {"app.js", "function f() {}", "application/javascript"},
        {"app.mjs", "export const x = 1;", "application/javascript"},
        {"icon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>", "image/svg+xml"},
        {"data.json", "{\"a\": 1}", "application/json"},
        {"notes.txt", "hello", "text/plain"},
        {"page.htm", "<p>hi</p>", "text/html"},
        {"fonts/a.woff2", "wOF2", "font/woff2"},
        {"empty.css", "", "text/css"},
        {"module.wasm", wasm_bytes, "application/wasm"},
        // No known extension, or none at all.
        {"data.xyz", "abc", "text/html"},
        {"health", "abc", "text/html"},
        {"v1/speech", "{}", "text/html"},
        {"", "", "text/html"},
        {"", "plain words", "text/html"},
    };
    const testing::TableMediaTypes database;
    for (const auto& [path, body, expected] : cases) {
        EXPECT_EQ(content_type_of(path, body, database), expected) << "path \"" << path << "\", body \"" << body << "\"";
    }
}

} // namespace
} // namespace corvina
