/*
 * Checks decoding and resampling against real audio: one spoken recording is converted with ffmpeg
 * into several codecs and containers, once for the suite, and each decoded result is compared with
 * the decoded original. Further tests feed input that must be refused and check the kind of error
 * and its message. The fixture's tests share one directory, and those that need another file
 * create it there.
 */
#include "audio/audio_decoder.hpp"
#include "audio/resample.hpp"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"

namespace corvina::speech {
namespace {

using testing::TempDir;

struct Format {
    std::string file_name;
    std::string ffmpeg_arguments;
};

// The two Opus entries have the same arguments; only the file extension, from which ffmpeg picks
// the container, tells them apart.
const std::vector<Format> formats{
    {"pcm16.wav", "-c:a pcm_s16le"},
    {"float-stereo-44k.wav", "-ar 44100 -ac 2 -c:a pcm_f32le"},
    {"lossless.flac", "-c:a flac"},
    {"speech.mp3", "-ar 44100 -c:a libmp3lame -b:a 64k"},
    {"vorbis.ogg", "-c:a libvorbis"},
    {"opus.ogg", "-ar 48000 -c:a libopus"},
    {"aac.m4a", "-c:a aac -b:a 64k"},
    {"opus.webm", "-ar 48000 -c:a libopus"},
};

class AudioDecoder : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the conversions are not repeated for each
    // test.
    static void SetUpTestSuite() {
        directory = std::make_unique<TempDir>();
        for (const auto& format : formats)
            testing::convert_with_ffmpeg(testing::spoken_recording(), format.ffmpeg_arguments, *directory / format.file_name);
    }
    static void TearDownTestSuite() { directory.reset(); }

    static SpeechResult<MonoAudio> decode_file(const std::filesystem::path& file) {
        // The empty options stand for the defaults, which the tests below expect to be 16000 Hz
        // and a limit of 300 s.
        return decode_audio(testing::read_bytes(file), {});
    }
    static SpeechResult<MonoAudio> decode_text(const std::string& text) {
        return decode_audio(std::vector<std::uint8_t>(text.begin(), text.end()), {});
    }

    // Static because the suite-level set-up and tear-down are static; the reset there ends its
    // life with the suite, not at program exit.
    static std::unique_ptr<TempDir> directory;
};

std::unique_ptr<TempDir> AudioDecoder::directory;

// Root mean square, a measure of level that does not depend on the length. Empty input gives 0/0,
// a NaN, which fails the comparison below instead of passing it.
float rms(const std::vector<float>& samples) {
    double sum = 0;
    for (float sample : samples) sum += double(sample) * sample;
    return float(std::sqrt(sum / double(samples.size())));
}

TEST_F(AudioDecoder, ReadsEveryFormatThePageMaySendAsMono16kHz) {
    const auto original = decode_file(testing::spoken_recording());
    ASSERT_TRUE(original) << original.error().detail;
    for (const auto& format : formats) {
        const auto decoded = decode_file(*directory / format.file_name);
        ASSERT_TRUE(decoded) << format.file_name << ": " << decoded.error().detail;
        EXPECT_EQ(decoded->sample_rate, 16000) << format.file_name;
        // Codecs pad the start and the end a little, never by more than a tenth of a second here.
        EXPECT_NEAR(decoded->seconds(), original->seconds(), 0.1) << format.file_name;
        // Lossy codecs change the single samples, so only the level is compared. Silence would
        // give a ratio of 0, and a stereo downmix that added the channels without halving them
        // about 2; both fail.
        EXPECT_NEAR(rms(decoded->samples) / rms(original->samples), 1.0, 0.3) << format.file_name;
    }
}

TEST_F(AudioDecoder, ResamplesToTheRateAskedFor) {
    // The MP3 was encoded at 44100 Hz, so the rate asked for is neither that of the file nor the
    // default.
    const auto decoded = decode_audio(testing::read_bytes(*directory / "speech.mp3"), {.sample_rate = 22050, .max_seconds = 300});
    ASSERT_TRUE(decoded) << decoded.error().detail;
    EXPECT_EQ(decoded->sample_rate, 22050);
    EXPECT_NEAR(decoded->seconds(), 2.99, 0.1);
}

TEST_F(AudioDecoder, RefusesWhatIsNotOneSelfContainedAudioFile) {
    // The playlists and the concat script name a file that exists and decodes, so a decoder that
    // followed the reference would succeed and fail this test.
    const std::string real_file = testing::spoken_recording().string();
    // The explicit length keeps the zero bytes; without it the string would end at the first of
    // them, after five characters.
    std::string header_only_wav("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x80\x3e\0\0\0\x7d\0\0\x02\0\x10\0data\0\0\0\0", 44);
    std::string garbage;
    // A fixed formula instead of a random source gives the same bytes in each run: 13, 151, 38 and
    // so on.
    for (int i = 0; i < 4096; ++i) garbage += char((i * 7919 + 13) % 251);

    struct Case {
        std::string name;
        std::string bytes;
    };
    for (const auto& [name, bytes] : std::vector<Case>{
             {"empty", ""},
             {"garbage bytes", garbage},
             {"header-only WAV", header_only_wav},
             {"plain text", "Hello, this is not audio at all.\n"},
             {"m3u playlist", "#EXTM3U\n#EXTINF:3,speech\n" + real_file + "\n"},
             {"HLS playlist", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:3.0,\nfile://" + real_file + "\n#EXT-X-ENDLIST\n"},
             {"concat script", "ffconcat version 1.0\nfile '" + real_file + "'\n"},
             {"SDP session", "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\nm=audio 5004 RTP/AVP 0\n"},
         }) {
        const auto decoded = decode_text(bytes);
        ASSERT_FALSE(decoded) << name;
        EXPECT_EQ(decoded.error().kind, ErrorKind::UndecodableAudio) << name << ": " << decoded.error().detail;
        EXPECT_NE(decoded.error().detail.find("Cannot decode the audio"), std::string::npos) << name;
    }
}

// A damaged header (found by fuzzing) claims 1 936 670 336 samples per second; resampling from that rate once
// made the resampler ask for 2 GB of memory.
TEST_F(AudioDecoder, RefusesAnImpossibleSampleRateBeforeResampling) {
    // The rate field holds 80 3E 6F 73, low byte first, which is 0x736F3E80 = 1936670336: 16000
    // with its upper two bytes overwritten.
    const std::string gigahertz_wav(
        "RIFF\x44\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x80\x3e\x6f\x73\x66\x7d\0\0\x02\0\x10\0data\0\0\0\0\xc8\x32\x68\xc5", 48);
    const auto decoded = decode_text(gigahertz_wav);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, ErrorKind::UndecodableAudio);
    EXPECT_EQ(decoded.error().detail,
              "Cannot decode the audio: a sample rate of 1936670336 Hz is not supported (at most 768000 Hz)");
}

TEST_F(AudioDecoder, RefusesAFileWithVideoButNoSound) {
    // A valid file of two frames (0.4 s at 5 per second), so what it lacks is an audio stream, not
    // a readable container.
    const auto video = *directory / "video-only.webm";
    testing::run_tool("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=5:duration=0.4 -c:v libvpx '" +
                      video.string() + "'");
    const auto decoded = decode_file(video);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, ErrorKind::UndecodableAudio);
}

TEST_F(AudioDecoder, RefusesAudioLongerThanTheLimit) {
    // One second over the default limit; silence at 8000 Hz keeps the file small.
    const auto long_file = *directory / "long.flac";
    testing::run_tool("ffmpeg -nostdin -loglevel error -y -f lavfi -i anullsrc=r=8000:cl=mono -t 301 -c:a flac '" +
                      long_file.string() + "'");
    const auto decoded = decode_file(long_file);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, ErrorKind::TooLarge);
    EXPECT_NE(decoded.error().detail.find("300 s"), std::string::npos) << decoded.error().detail;

    // The same file passes under a limit of 302 s, which shows that its length alone caused the
    // refusal.
    const auto within_limit = decode_audio(testing::read_bytes(long_file), {.sample_rate = 8000, .max_seconds = 302});
    ASSERT_TRUE(within_limit) << within_limit.error().detail;
    EXPECT_NEAR(within_limit->seconds(), 301.0, 0.1);
}

TEST(Resample, ReportsAResamplerThatCannotBeSetUpAsAServerFault) {
    const MonoAudio tone{.samples = std::vector<float>(1600, 0.25f), .sample_rate = 16000};
    for (int rate : {0, -8000}) {
        const auto resampled = resample(tone, rate);
        ASSERT_FALSE(resampled) << rate;
        EXPECT_EQ(resampled.error().kind, ErrorKind::Internal) << rate;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(resampled.error().detail.rfind("FFmpeg's resampler could not ", 0), 0u) << resampled.error().detail;
    }
    const auto halved = resample(tone, 8000);
    ASSERT_TRUE(halved) << halved.error().detail;
    // 1600 samples at 16000 Hz last 0.1 s, which is 800 at 8000 Hz; the tolerance of 16 is 2 ms.
    EXPECT_NEAR(double(halved->samples.size()), 800.0, 16.0);
}

} // namespace
} // namespace corvina::speech
