#include "corvina/utf8.hpp"

namespace corvina {
namespace {

constexpr std::string_view encoded_replacement_character = "\xEF\xBF\xBD";

// The length of a well-formed UTF-8 sequence led by `lead`, with the range its second byte must be in
// (Unicode Table 3-7); a length of 0 means the byte can lead no sequence.
struct SequenceShape {
    std::size_t length;
    unsigned char second_min, second_max;
};

SequenceShape sequence_shape(unsigned char lead) {
    if (lead < 0x80) return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};  // no surrogates
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
    return {0, 0, 0};
}

constexpr unsigned char lead_payload_mask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};

} // namespace

Utf8Sequence decode_utf8_at(std::string_view text, std::size_t position) {
    const auto lead = static_cast<unsigned char>(text[position]);
    const auto shape = sequence_shape(lead);
    if (shape.length == 0) return {replacement_character, 1, false};
    char32_t code_point = lead & lead_payload_mask[shape.length];
    // Count how much of the sequence is well formed; stop at the first byte that does not fit.
    std::size_t valid = 1;
    for (; valid < shape.length && position + valid < text.size(); ++valid) {
        const auto next = static_cast<unsigned char>(text[position + valid]);
        const bool fits = valid == 1 ? next >= shape.second_min && next <= shape.second_max : next >= 0x80 && next <= 0xBF;
        if (!fits) break;
        code_point = code_point << 6 | (next & 0x3Fu);
    }
    if (valid != shape.length) return {replacement_character, valid, false};
    return {code_point, valid, true};
}

std::string utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t position = 0; position < bytes.size();) {
        const auto sequence = decode_utf8_at(bytes, position);
        if (sequence.well_formed) text.append(bytes.substr(position, sequence.length));
        else text += encoded_replacement_character;
        position += sequence.length;
    }
    return text;
}

std::size_t utf8_length(std::string_view text) {
    std::size_t code_points = 0;
    for (std::size_t position = 0; position < text.size(); position += decode_utf8_at(text, position).length)
        ++code_points;
    return code_points;
}

} // namespace corvina
