// Any bytes as an uploaded audio file: FFmpeg's reading ends in samples or a clear error, never a crash,
// a hang or audio past the time limit. (A float file may carry NaN samples; the engines take those.)
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/audio_decoder.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvina::speech;
    // A short limit keeps each run fast; the limit itself is part of what is checked.
    const DecodeOptions options{.sample_rate = 16000, .max_seconds = 5.0};
    const auto audio = decode_audio(std::span<const std::uint8_t>(data, size), options);
    if (!audio) {
        const auto kind = audio.error().kind;
        FUZZ_CHECK(kind == ErrorKind::UndecodableAudio || kind == ErrorKind::TooLarge);
        FUZZ_CHECK(!audio.error().detail.empty());
        return 0;
    }
    FUZZ_CHECK(audio->sample_rate == options.sample_rate);
    FUZZ_CHECK(!audio->samples.empty());
    FUZZ_CHECK(audio->seconds() <= options.max_seconds);
    return 0;
}
