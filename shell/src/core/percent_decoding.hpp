#pragma once
// Percent-decoding of a request path into UTF-8 text.
#include <string>
#include <string_view>

namespace corvina {

// Replaces every "%" followed by two hex digits with that byte (any other "%" stays as it is), then reads
// the bytes as UTF-8: each maximal ill-formed sequence becomes one U+FFFD, as the Unicode standard
// recommends, so the result is always valid UTF-8.
std::string percent_decode_utf8(std::string_view text);

} // namespace corvina
