/*
 * Checks the WAV encoder from both sides: header fields are read straight from the bytes, and
 * sample values are compared after a round trip through decode_audio. A rate of zero or below must
 * come back as an error.
 */
#include "wav/wav_writer.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "audio/audio_decoder.hpp"

namespace corvina::speech {
namespace {

std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    // Little-endian, so it starts at the highest byte: 22 56 00 00 in hex reads as 0x5622, or
    // 22050. The caller must ensure four bytes exist at offset.
    for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[offset + std::size_t(i)];
    return value;
}

TEST(WavWriter, WritesACanonicalPcm16MonoHeader) {
    const std::vector<float> samples{0.0f, 0.5f, -0.5f};
    const auto encoded = encode_wav_pcm16(samples, 22050);
    ASSERT_TRUE(encoded) << encoded.error().detail;
    const std::vector<std::uint8_t>& wav = *encoded;
    // Three samples of two bytes follow the 44-byte header; this also guards the fixed offsets
    // read below.
    ASSERT_EQ(wav.size(), 44u + 6u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The RIFF size leaves out its own 8 leading bytes: 50 - 8 = 42.
    EXPECT_EQ(u32_at(wav, 4), 36u + 6u);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32_at(wav, 24), 22050u);
    // Bytes per second: 22050 frames of one 2-byte sample.
    EXPECT_EQ(u32_at(wav, 28), 44100u);
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(u32_at(wav, 40), 6u);
}

TEST(WavWriter, SamplesSurviveADecodeAndOutOfRangeValuesAreClipped) {
    const std::vector<float> samples{0.25f, -0.75f, 1.5f, -2.0f};
    // Decoding at the encoded rate keeps samples one to one, so they can be compared by index.
    const auto decoded = decode_audio(encode_wav_pcm16(samples, 16000).value(), {.sample_rate = 16000, .max_seconds = 10});
    ASSERT_TRUE(decoded) << decoded.error().detail;
    ASSERT_EQ(decoded->samples.size(), samples.size());
    const std::vector<float> expected{0.25f, -0.75f, 1.0f, -1.0f};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(decoded->samples[i], expected[i], 1e-3f) << i;
}

TEST(WavWriter, RefusesARateThatIsNotPositive) {
    for (int rate : {0, -16000}) {
        const auto wav = encode_wav_pcm16(std::vector<float>{0.5f}, rate);
        ASSERT_FALSE(wav) << rate;
        EXPECT_EQ(wav.error().kind, ErrorKind::Internal);
        EXPECT_EQ(wav.error().detail, "A WAV file needs a positive sample rate, not " + std::to_string(rate));
    }
}

} // namespace
} // namespace corvina::speech
