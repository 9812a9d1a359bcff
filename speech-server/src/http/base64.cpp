/*
 * Checks base64 text strictly before handing it to OpenSSL, and corrects for the padding and
 * terminator that OpenSSL's block functions add to their output.
 */
#include "http/base64.hpp"

#include <algorithm>

#include <openssl/evp.h>

namespace corvina::speech {
namespace {

bool in_alphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// OpenSSL works in int lengths; larger texts go through in slices of whole quanta.
constexpr std::size_t slice_characters = std::size_t(1) << 30;

} // namespace

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    // Up to two padding characters are set aside; one left over, as in "A===", stays in the body
    // and fails the alphabet check, as does whitespace that OpenSSL would trim.
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    const std::string_view body = text.substr(0, text.size() - padding);
    if (!std::all_of(body.begin(), body.end(), in_alphabet)) return std::nullopt;

    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    std::size_t written = 0;
    // A full slice is a multiple of 4 characters, so padding can fall in the last one alone. Empty
    // text skips the loop and gives an empty vector, not a failure.
    for (std::size_t start = 0; start < text.size(); start += slice_characters) {
        const std::size_t length = std::min(slice_characters, text.size() - start);
        const int count = EVP_DecodeBlock(bytes.data() + written,
                                          reinterpret_cast<const unsigned char*>(text.data() + start), int(length));
        if (count < 0) return std::nullopt;
        written += std::size_t(count);
    }
    // For "QQ==", 3 bytes written less 2 of padding leaves 1.
    bytes.resize(written - padding); // EVP_DecodeBlock counts the padding as zero bytes
    return bytes;
}

std::string encode_base64(std::span<const std::uint8_t> bytes) {
    // A multiple of 3, so no slice but the last is padded; the NUL after each earlier slice is
    // overwritten by the next.
    constexpr std::size_t slice_bytes = slice_characters / 4 * 3;
    // Four bytes take (4 + 2) / 3 * 4 = 8 characters plus the NUL, which the final resize drops.
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0'); // EVP_EncodeBlock adds a terminating NUL
    std::size_t written = 0;
    for (std::size_t start = 0; start < bytes.size(); start += slice_bytes) {
        const std::size_t length = std::min(slice_bytes, bytes.size() - start);
        written += std::size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data() + written),
                                               bytes.data() + start, int(length)));
    }
    text.resize(written);
    return text;
}

} // namespace corvina::speech
