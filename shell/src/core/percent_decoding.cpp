#include "percent_decoding.hpp"

#include <optional>

namespace corvina {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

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
        if (text[index] == '%' && index + 2 < text.size()) {
            const auto high = hex_value(text[index + 1]);
            const auto low = hex_value(text[index + 2]);
            if (high && low) {
                bytes += static_cast<char>(*high << 4 | *low);
                index += 2;
                continue;
            }
        }
        bytes += text[index];
    }
    return bytes;
}

// The length of a well-formed UTF-8 sequence led by `lead`, with the range its second byte must be in
// (Unicode Table 3-7); a length of 0 means the byte can lead no sequence.
struct SequenceShape {
    std::size_t length;
    unsigned char second_min, second_max;
};

SequenceShape sequence_shape(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};  // no surrogates
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
    return {0, 0, 0};
}

} // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t index = 0;
    while (index < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[index]);
        if (lead < 0x80) {
            text += bytes[index++];
            continue;
        }
        const auto shape = sequence_shape(lead);
        // Count how much of the sequence is well formed; stop at the first byte that does not fit.
        std::size_t valid = shape.length == 0 ? 0 : 1;
        while (valid > 0 && valid < shape.length && index + valid < bytes.size()) {
            const auto next = static_cast<unsigned char>(bytes[index + valid]);
            const bool fits = valid == 1 ? next >= shape.second_min && next <= shape.second_max
                                         : next >= 0x80 && next <= 0xBF;
            if (!fits) break;
            ++valid;
        }
        if (shape.length != 0 && valid == shape.length) {
            text.append(bytes.substr(index, valid));
            index += valid;
        } else {
            text += replacement_character;
            index += valid == 0 ? 1 : valid;
        }
    }
    return text;
}

std::string percent_decode_utf8(std::string_view text) { return utf8_lossy(percent_decode_bytes(text)); }

} // namespace corvina
