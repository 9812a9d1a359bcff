#pragma once
// Base64 (RFC 4648, standard alphabet, "=" padding, no line breaks): the shell's file contents for the page,
// the speech server's audio fields.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvina {

// 4 × ⌈n / 3⌉ characters for n bytes.
constexpr std::size_t base64_encoded_size(std::size_t byte_count) { return (byte_count + 2) / 3 * 4; }

// The encoding of `bytes`, its memory reserved once at the final size. Throws std::bad_alloc when that
// memory cannot be had.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// An empty text with room for the encoding of `byte_count` bytes, not yet touched (large ones on huge pages).
// Throws std::bad_alloc when that memory cannot be had.
std::string base64_text_with_room_for(std::size_t byte_count);

// Appends the encoding of `bytes` to `text`. Parts encoded one after another make the encoding of the whole
// when every part but the last is a multiple of 3 bytes long. Throws std::bad_alloc as std::string does.
void base64_append(std::string& text, std::span<const std::uint8_t> bytes);

// An encoder writes exactly base64_encoded_size(size) characters to `out`.
using Base64Encoder = void (*)(const std::uint8_t* in, std::size_t size, char* out);

// Runs everywhere: a table of the 4096 two-character pairs turns each 12 bits into two characters at once.
void base64_encode_portable(const std::uint8_t* in, std::size_t size, char* out);

// 24 bytes into 32 characters per step; call only when cpu_has_avx2().
void base64_encode_avx2(const std::uint8_t* in, std::size_t size, char* out);

bool cpu_has_avx2();

// The fastest encoder that this processor runs, chosen once.
Base64Encoder fastest_base64_encoder();

// The bytes of `text`, or nothing when its shape is wrong: a length that is not a multiple of 4, a character
// outside the alphabet, or padding anywhere but in the last two places. Bits left over past the last whole
// byte are ignored rather than refused, since some encoders leave them set.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

} // namespace corvina
