/*
 * Checks the encoders and the decoder against fixed vectors and against GLib. Each encoder is
 * called directly through a helper that guards the end of its output, and the AVX2 one is listed
 * only when the processor has it, so the tests also run elsewhere. Random data comes from fixed
 * seeds, so a failure repeats on the next run.
 */
#include "corvina/base64.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace corvina {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// An encoder gets a bare pointer and no capacity, so only the guard can show an overrun. "#" is
// outside the alphabet, so no correct output character can be mistaken for it.
std::string encode_with(Base64Encoder encoder, const std::uint8_t* in, std::size_t size) {
    // One spare byte past the end must stay untouched.
    std::string out(base64_encoded_size(size) + 1, '#');
    encoder(in, size, out.data());
    EXPECT_EQ(out.back(), '#') << "wrote past the end for " << size << " bytes";
    out.pop_back();
    return out;
}

// GLib's encoder serves as the independent reference.
std::string glib_encode(const Bytes& bytes) {
    const std::unique_ptr<gchar, decltype(&g_free)> text(g_base64_encode(bytes.data(), bytes.size()), g_free);
    return text.get();
}

Bytes glib_decode(const std::string& text) {
    gsize size = 0;
    const std::unique_ptr<guchar, decltype(&g_free)> bytes(g_base64_decode(text.c_str(), &size), g_free);
    // The length comes from GLib rather than from a terminator, since decoded bytes may include
    // zeros.
    return Bytes(bytes.get(), bytes.get() + size);
}

Bytes random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    // The standard does not allow an 8-bit type for this distribution, so it draws an int and the
    // loop narrows it.
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes bytes(size);
    for (auto& value : bytes) value = static_cast<std::uint8_t>(byte(generator));
    return bytes;
}

std::vector<std::pair<const char*, Base64Encoder>> encoders() {
    std::vector<std::pair<const char*, Base64Encoder>> list{{"portable", base64_encode_portable}};
    if (cpu_has_avx2()) list.emplace_back("avx2", base64_encode_avx2);
    return list;
}

// Lengths 0 to 6 meet every remainder of 3. All are below 28 bytes, where the AVX2 encoder hands
// over to the portable one, so its vector steps are reached only by the longer inputs of other
// tests.
TEST(Base64, Rfc4648Vectors) {
    const std::pair<std::string_view, std::string_view> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        const auto bytes = bytes_of(plain);
        EXPECT_EQ(base64_encode(bytes), encoded) << plain;
        for (const auto& [name, encoder] : encoders()) {
            EXPECT_EQ(encode_with(encoder, bytes.data(), bytes.size()), encoded) << name << ": " << plain;
        }
        const auto decoded = base64_decode(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(*decoded, bytes) << encoded;
    }
}

TEST(Base64, DecodesEveryByteValueBack) {
    // The factor 7 is odd, so every 256 bytes in a row hold each value once. As 256 leaves 1 when
    // divided by 3, the three rounds put each value at all three places of a group; the one extra
    // byte forces "==".
    Bytes all(256 * 3 + 1);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 7);
    const auto decoded = base64_decode(base64_encode(all));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, all);
}

TEST(Base64, DecodingRefusesTextOfTheWrongShape) {
    // The four-character cases get past the length check and must fail in the lookup. The last
    // text is eight bytes long and has bytes above 0x7F, which index the table correctly only as
    // unsigned; its literal is split so that "A" does not join the hex escape.
    for (const char* text : {"Zg", "Zm9", "Zm9v\n", "Zm 9v", "Zm9-", "Zm9_", "Z===", "====", "Zg==Zg==", "Zm=v",
                             "Zm9v!", "=Zm9", "Zm9v\xC3\xA9" "A="}) {
        EXPECT_FALSE(base64_decode(text)) << '"' << text << '"';
    }
}

// Bits past the last whole byte are dropped, whatever their value: "Zh==" and "Zm9=" carry a few.
TEST(Base64, DecodingIgnoresLeftOverBits) {
    // "h" is 33, binary 100001: its top two bits finish "f" and the low four are dropped. "Zm//"
    // has no padding, so all 24 bits count and the third byte is 0xFF.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Zh==", "f"}, {"Zm9=", "fo"}, {"Zm//", "fo\xFF"}};
    for (const auto& [encoded, plain] : cases) {
        const auto decoded = base64_decode(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(*decoded, bytes_of(plain)) << encoded;
    }
}

TEST(Base64, EveryByteValue) {
    Bytes all(256);
    for (std::size_t value = 0; value < 256; ++value) all[value] = static_cast<std::uint8_t>(value);
    const auto text = base64_encode(all);
    EXPECT_EQ(text.size(), 344u);
    EXPECT_NE(text.find('+'), std::string::npos);
    EXPECT_NE(text.find('/'), std::string::npos);
    EXPECT_EQ(text.find_first_of("-_\r\n"), std::string::npos);
    EXPECT_EQ(text.find('='), 342u);  // 256 = 3 × 85 + 1: two "=" at the very end
    EXPECT_EQ(glib_decode(text), all);
}

// Every size around the vector block lengths, from unaligned starts, against the reference encoder.
TEST(Base64, EncodersAgreeWithTheReference) {
    // Three spare bytes keep the largest slice, 300 bytes from offset 2, inside the data. The
    // sizes cross 28, where the first vector step starts, and 52, where the second does.
    const auto data = random_bytes(300 + 3, 7);
    for (std::size_t size = 0; size <= 300; ++size) {
        for (std::size_t offset = 0; offset < 3; ++offset) {
            const Bytes slice(data.begin() + static_cast<std::ptrdiff_t>(offset),
                              data.begin() + static_cast<std::ptrdiff_t>(offset + size));
            const auto expected = glib_encode(slice);
            ASSERT_EQ(expected.size(), base64_encoded_size(size));
            for (const auto& [name, encoder] : encoders()) {
                // The encoders read in place, so the offset really changes their start; only the
                // reference gets a copy.
                ASSERT_EQ(encode_with(encoder, data.data() + offset, size), expected)
                    << name << ", " << size << " bytes at offset " << offset;
            }
        }
    }
}

TEST(Base64, OneMebibyteAgrees) {
    const auto data = random_bytes(1 << 20, 11);
    const auto expected = glib_encode(data);
    EXPECT_EQ(base64_encode(data), expected);
    for (const auto& [name, encoder] : encoders()) {
        EXPECT_EQ(encode_with(encoder, data.data(), data.size()), expected) << name;
    }
    // An empty optional compares unequal to the vector, so a refused text fails here without a
    // separate check.
    EXPECT_EQ(base64_decode(expected), data);
}

TEST(Base64, TheFastestEncoderIsTheVectorOneWhereTheCpuHasIt) {
    EXPECT_EQ(fastest_base64_encoder(), cpu_has_avx2() ? base64_encode_avx2 : base64_encode_portable);
    // The skip comes after the check, so the selection is still tested while the report shows that
    // the vector encoder was not.
    if (!cpu_has_avx2()) GTEST_SKIP() << "this CPU has no AVX2; only the portable encoder was tested";
}

} // namespace
} // namespace corvina
