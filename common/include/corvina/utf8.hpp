#pragma once
// Reading UTF-8 text one code point at a time. Ill-formed bytes never stop a reader: each maximal ill-formed
// subpart (the longest start of a well-formed sequence, or one byte that starts none) reads as one U+FFFD,
// as the Unicode standard recommends, so every reader of the same bytes sees the same code points.
#include <cstddef>
#include <string>
#include <string_view>

namespace corvina {

inline constexpr char32_t replacement_character = 0xFFFD;

struct Utf8Sequence {
    char32_t code_point;  // replacement_character when the bytes are ill-formed
    std::size_t length;   // bytes read, at least 1
    bool well_formed;
};

// The code point whose bytes start at `position`, which must be inside `text`.
Utf8Sequence decode_utf8_at(std::string_view text, std::size_t position);

// The bytes as valid UTF-8: well-formed sequences as they are, each ill-formed subpart replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// How many code points the text holds, each ill-formed subpart counting as one.
std::size_t utf8_length(std::string_view text);

} // namespace corvina
