#pragma once
// Base64 (RFC 4648, standard alphabet, "=" padding) for the audio fields of the JSON bodies.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvina::speech {

// Nothing when `text` is not canonical base64: a length that is not a multiple of 4, a character
// outside the alphabet, or padding anywhere but at the end.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

std::string encode_base64(std::span<const std::uint8_t> bytes);

} // namespace corvina::speech
