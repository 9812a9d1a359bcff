/*
 * Encodes mono float samples as a complete 16-bit PCM WAV file in memory: a fixed 44-byte header
 * followed by the samples, all little-endian. The length is checked before anything is written, so
 * the size fields cannot wrap. No samples gives a header alone.
 */
#include "wav/wav_writer.hpp"

#include <string_view>

#include "corvina/pcm16.hpp"

namespace corvina::speech {
namespace {

// 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header.
constexpr std::uint32_t header_size = 44;
constexpr std::uint16_t bytes_per_sample = 2;

class LittleEndianWriter {
public:
    explicit LittleEndianWriter(std::vector<std::uint8_t>& out) : m_out(out) {}

    void tag(std::string_view four_characters) { m_out.insert(m_out.end(), four_characters.begin(), four_characters.end()); }
    void u16(std::uint16_t value) { unsigned_value(value, 2); }
    void u32(std::uint32_t value) { unsigned_value(value, 4); }

private:
    void unsigned_value(std::uint32_t value, int byte_count) {
        // Lowest byte first: 0x1234 as two bytes becomes 34 12.
        for (int i = 0; i < byte_count; ++i) m_out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    std::vector<std::uint8_t>& m_out;
};

} // namespace

SpeechResult<std::vector<std::uint8_t>> encode_wav_pcm16(std::span<const float> samples, int sample_rate) {
    const std::uint64_t data_size = std::uint64_t{samples.size()} * bytes_per_sample;
    if (sample_rate <= 0) return Error{ErrorKind::Internal, "A WAV file needs a positive sample rate, not " + std::to_string(sample_rate)};
    // Leaves room for the header, so the RIFF size below fits in 32 bits as well.
    if (data_size > 0xFFFFFFFFu - header_size) return Error{ErrorKind::TooLarge, "The synthesised audio is too long for a WAV file"};

    std::vector<std::uint8_t> wav;
    wav.reserve(header_size + data_size);
    LittleEndianWriter out(wav);
    out.tag("RIFF");
    // The RIFF size leaves out its own tag and size field: 100 samples give 236 in a file of 244
    // bytes.
    out.u32(static_cast<std::uint32_t>(header_size - 8 + data_size));
    out.tag("WAVE");
    out.tag("fmt ");
    out.u32(16);                                     // size of the format chunk
    out.u16(1);                                      // PCM
    out.u16(1);                                      // mono
    out.u32(static_cast<std::uint32_t>(sample_rate));
    out.u32(static_cast<std::uint32_t>(sample_rate) * bytes_per_sample); // bytes per second
    out.u16(bytes_per_sample);                       // block alignment
    out.u16(16);                                     // bits per sample
    out.tag("data");
    out.u32(static_cast<std::uint32_t>(data_size));
    for (float sample : samples) out.u16(static_cast<std::uint16_t>(pcm16_from_float(sample)));
    return wav;
}

} // namespace corvina::speech
