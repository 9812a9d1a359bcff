/*
 * Checks the encoder and the decoder against known pairs, against each other, and with malformed
 * text that the decoder must refuse.
 */
#include "http/base64.hpp"

#include <gtest/gtest.h>

namespace corvina::speech {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// RFC 4648, section 10.
const std::vector<std::pair<std::string, std::string>> rfc_vectors{
    {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    for (const auto& [plain, encoded] : rfc_vectors) {
        EXPECT_EQ(encode_base64(bytes_of(plain)), encoded);
        const auto decoded = decode_base64(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(*decoded, bytes_of(plain)) << encoded;
    }
}

TEST(Base64, RoundTripsEveryByteValue) {
    // 769 bytes are 256 groups of three and one byte more, so the padding is exercised too.
    std::vector<std::uint8_t> all(256 * 3 + 1);
    // As 7 is odd, its multiples modulo 256 take each byte value once in every 256 steps; i = 37
    // gives 259, stored as 3.
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = std::uint8_t(i * 7);
    const auto decoded = decode_base64(encode_base64(all));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, all);
}

TEST(Base64, RefusesTextThatIsNotCanonicalBase64) {
    // Covers missing padding, white space, the URL-safe alphabet, misplaced or surplus padding and
    // a foreign character.
    for (const char* text : {"Zg", "Zm9", "Zm9v\n", "Zm 9v", "Zm9-", "Zm9_", "Z===", "====", "Zg==Zg==", "Zm=v", "Zm9v!"})
        EXPECT_FALSE(decode_base64(text)) << '"' << text << '"';
}

} // namespace
} // namespace corvina::speech
