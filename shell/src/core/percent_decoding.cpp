/*
 * Decodes in two steps, escapes to bytes and then bytes to text, because one character can span
 * several escapes: "%C3%A9" is "é" only when both bytes are read together.
 */
#include "percent_decoding.hpp"

#include <optional>

#include "corvina/utf8.hpp"

namespace corvina {
namespace {

std::optional<unsigned> hex_value(char digit) {
    if (digit >= '0' && digit <= '9') return static_cast<unsigned>(digit - '0');
    if (digit >= 'a' && digit <= 'f') return static_cast<unsigned>(digit - 'a' + 10);
    if (digit >= 'A' && digit <= 'F') return static_cast<unsigned>(digit - 'A' + 10);
    return std::nullopt;
}

std::string percent_decode_bytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        // Both digits must lie inside the text, so a final "%4" is copied unchanged.
        if (text[index] == '%' && index + 2 < text.size()) {
            const auto high = hex_value(text[index + 1]);
            const auto low = hex_value(text[index + 2]);
            if (high && low) {
                bytes += static_cast<char>(*high << 4 | *low);
                // Skips the digits, so decoded output is not decoded again: "%2541" gives "%41",
                // not "A".
                index += 2;
                continue;
            }
        }
        bytes += text[index];
    }
    return bytes;
}

} // namespace

std::string percent_decode_utf8(std::string_view text) { return utf8_lossy(percent_decode_bytes(text)); }

} // namespace corvina
