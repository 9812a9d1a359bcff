#pragma once
// Helpers shared by the build-time generators: writing bytes and texts as C++ source.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <span>
#include <string>
#include <string_view>

namespace corvina::tools {

// A C++ string literal holding exactly `text`; every byte outside printable ASCII is an octal escape
// (three digits, so a following digit can never join it).
inline std::string string_literal(std::string_view text) {
    std::string literal = "\"";
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte >= 0x20 && byte < 0x7f && character != '"' && character != '\\') {
            literal += character;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            literal += escape;
        }
    }
    return literal + "\"";
}

// The initialiser list of a byte array: "{0x12,0x34,...}", wrapped every 24 bytes.
inline std::string byte_array_initializer(std::span<const std::uint8_t> bytes) {
    std::string text = "{";
    text.reserve(bytes.size() * 5 + bytes.size() / 24 + 2);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        char item[6];
        std::snprintf(item, sizeof item, "0x%02x,", bytes[index]);
        text += item;
        if (index % 24 == 23) text += '\n';
    }
    return text + "}";
}

// Writes the generated source; on failure reports it and answers false so the build stops.
inline bool write_source(const std::string& path, std::string_view content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    file.close();
    if (!file) {
        std::cerr << "cannot write " << path << "\n";
        return false;
    }
    return true;
}

} // namespace corvina::tools
