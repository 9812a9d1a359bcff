// REAL MODEL: the neural engine end to end with the real model tool and openai/whisper-tiny (downloaded once
// into the Hugging Face cache, converted once into the tool's own cache), on Debian's recordings of read
// speech. Skipped, with a message, only where the model tool is not installed.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "audio/audio_decoder.hpp"
#include "corvina/base64.hpp"
#include "engines/engine_choice.hpp"
#include "engines/neural/whisper_recognizer.hpp"
#include "support/fake_model_tool.hpp"
#include "support/fixtures.hpp"
#include "support/server_process.hpp"

namespace corvina::speech {
namespace {

const std::filesystem::path model_tool = CORVINA_MODEL_TOOL;
const std::filesystem::path model_tool_python = CORVINA_MODEL_TOOL_PYTHON;
// The tool counts as installed only when both this package directory and the Python interpreter
// above exist.
const std::filesystem::path model_tool_package = std::filesystem::path(CORVINA_MODEL_TOOL_PATH) / "corvina_models";

// Splits text into lower-case words so that case and punctuation do not count as errors.
// Apostrophes stay inside a word: "Don't stop." gives "don't" and "stop".
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // The added space closes the last word, which would otherwise never be pushed.
    for (const char c : text + " ") {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // may hold for non-ASCII bytes.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'') {
            word += char(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// The share of the expected words heard in order (their longest common run over the expected count).
double words_right(const std::string& expected, const std::string& heard) {
    const auto want = words_of(expected);
    const auto got = words_of(heard);
    // common[i][j] is the most words that the first i expected and the first j heard words share
    // in order, gaps allowed. Row and column 0 stay zero, so i - 1 and j - 1 are always valid. For
    // "the cat sat" heard as "the bat sat" the last cell is 2, a share of 2/3. Extra heard words
    // do not lower the share.
    std::vector<std::vector<std::size_t>> common(want.size() + 1, std::vector<std::size_t>(got.size() + 1, 0));
    for (std::size_t i = 1; i <= want.size(); ++i) {
        for (std::size_t j = 1; j <= got.size(); ++j) {
            common[i][j] = want[i - 1] == got[j - 1] ? common[i - 1][j - 1] + 1 : std::max(common[i - 1][j], common[i][j - 1]);
        }
    }
    // With nothing expected the share is 0, so an empty transcription fails a test instead of
    // dividing by zero or passing.
    return want.empty() ? 0.0 : double(common[want.size()][got.size()]) / double(want.size());
}

// The read-speech recordings and what each says, from their "transcription" file.
std::vector<std::pair<std::filesystem::path, std::string>> read_speech() {
    std::vector<std::pair<std::filesystem::path, std::string>> recordings;
    std::ifstream transcription(testing::read_speech_directory() / "transcription");
    for (std::string line; std::getline(transcription, line);) {
        if (line.find("</s>") == std::string::npos) continue;
        // The last parenthesis holds the file name: "<s> good day </s> (rec1)" gives rec1.wav and
        // " good day ". The spaces left around the words do no harm, as words_of drops them.
        const auto open = line.rfind('(');
        const auto words_start = line.find("<s>") + 3, words_end = line.find("</s>");
        recordings.emplace_back(testing::read_speech_directory() / (line.substr(open + 1, line.rfind(')') - open - 1) + ".wav"),
                                line.substr(words_start, words_end - words_start));
    }
    return recordings;
}

// Shares one service among its tests, so the model is loaded once. The pointer stays null when the
// tool is absent, and SetUp turns that into a skip for each test.
class RealWhisperModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::filesystem::exists(model_tool_python) || !std::filesystem::exists(model_tool_package)) return;
        ServerOptions options;
        options.engine = EngineChoice::Neural;
        options.asr_model = "openai/whisper-tiny";
        // release() hands ownership to the static pointer, and TearDownTestSuite deletes it.
        service = choose_engines(options, 2, [](const std::string& line) { std::cerr << line << "\n"; }, model_tool).release();
        // Loading begins here, and the wait below ends on any state other than Loading. A failed
        // load therefore ends it too, and SetUp then reports the state it finds.
        service->start();
        // The first run downloads about 150 MB.
        testing::eventually([] { return service->health().transcription.engines.at(0).state != ModelState::Loading; },
                            std::chrono::minutes(8));
    }
    static void TearDownTestSuite() {
        // Deleting null does nothing, so this also holds when the suite was skipped.
        delete service;
        service = nullptr;
    }
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so the null service is not used below, and the test body
        // does not run.
        if (!service) GTEST_SKIP() << "the model tool is not installed (" << model_tool_package << " with "
                                   << model_tool_python << "): run scripts/install-deps neural";
        const EngineHealth recogniser = service->health().transcription.engines.at(0);
        ASSERT_EQ(recogniser.state, ModelState::Ready) << describe(recogniser);
    }

    static SpeechService* service;
};

SpeechService* RealWhisperModel::service = nullptr;

TEST_F(RealWhisperModel, TranscribesARecordingInAnyFormatWithMostWordsRightAndTellsItsLanguage) {
    const auto [recording, words] = read_speech().front();
    testing::TempDir dir;
    // Re-encoding to Ogg Vorbis makes the service decode a compressed format rather than the
    // recording's own.
    testing::convert_with_ffmpeg(recording, "-c:a libvorbis", dir / "read.ogg");
    const auto heard = service->transcribe(testing::read_bytes(dir / "read.ogg"));
    ASSERT_TRUE(heard) << heard.error().detail;
    EXPECT_EQ(heard->engine, "neural");
    EXPECT_EQ(heard->language, "en");
    EXPECT_GE(words_right(words, heard->text), 0.8) << "heard \"" << heard->text << "\" for \"" << words << "\"";
}

TEST_F(RealWhisperModel, HearsAudioLongerThanWhispersWindowPieceByPiece) {
    // Every recording twice, a second and a half apart: about a minute.
    std::string said;
    std::vector<float> samples;
    for (int round = 0; round < 2; ++round) {
        for (const auto& [recording, words] : read_speech()) {
            // Decoding to 16 kHz fixes the unit of everything that follows: the 24000 zeros of the
            // pause, the length check and the rate given to ffmpeg must all agree with it.
            const auto audio = decode_audio(testing::read_bytes(recording), {.sample_rate = 16000, .max_seconds = 60});
            ASSERT_TRUE(audio) << audio.error().detail;
            samples.insert(samples.end(), audio->samples.begin(), audio->samples.end());
            samples.insert(samples.end(), 24000, 0.0f);
            said += words + " ";
        }
    }
    // Whisper hears 30 seconds at a time. Requiring more than 45 (720000 samples) ensures the
    // audio cannot fit into one window, or the test would prove nothing about splitting.
    ASSERT_GT(samples.size(), std::size_t(16000 * 45));
    testing::TempDir dir;
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before ffmpeg opens it.
    std::ofstream(dir / "long.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
    // Raw samples carry no header, so the format, rate and channel count must be spelled out and
    // match what was written.
    testing::run_tool("ffmpeg -loglevel error -f f32le -ar 16000 -ac 1 -i '" + (dir / "long.raw").string() + "' '" +
                      (dir / "long.flac").string() + "'");
    const auto heard = service->transcribe(testing::read_bytes(dir / "long.flac"));
    ASSERT_TRUE(heard) << heard.error().detail;
    EXPECT_GE(words_right(said, heard->text), 0.8) << "heard \"" << heard->text << "\"";
    // Integer arithmetic rounds the bound down: 101 words said would require 80 heard.
    EXPECT_GE(words_of(heard->text).size(), words_of(said).size() * 8 / 10) << "no piece was lost";
}

// The real server, as a user starts it (auto, the model tool beside it): /health answers while the model is
// prepared, then Whisper transcribes.
TEST(RealWhisperServer, AutoAnswersAtOnceThenTranscribesWithWhisper) {
    if (!std::filesystem::exists(model_tool_python) || !std::filesystem::exists(model_tool_package))
        GTEST_SKIP() << "the model tool is not installed: run scripts/install-deps neural";
    testing::ServerProcess server({"--engine", "auto", "--asr-model", "openai/whisper-tiny", "--jobs", "1"});
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(120, 0);
    // Asked before the wait for the log line, so the answer cannot depend on the model being
    // ready.
    const auto health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    // Must come before the transcription: until this line is logged, nothing here says that the
    // neural engine is the one serving.
    ASSERT_TRUE(server.wait_for_log("openai/whisper-tiny (neural): ready", std::chrono::minutes(8)));

    const nlohmann::json ready = nlohmann::json::parse(client.Get("/health")->body);
    EXPECT_EQ(ready["transcription"]["serving"], "neural") << ready;
    const auto [recording, words] = read_speech().front();
    const auto answer = client.Post("/v1/transcribe",
                                    nlohmann::json{{"audio_base64", base64_encode(testing::read_bytes(recording))}}.dump(),
                                    "application/json");
    // The result is empty when the request itself failed, so it is checked before the status is
    // read.
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    const auto heard = nlohmann::json::parse(answer->body);
    EXPECT_EQ(heard["engine"], "neural");
    EXPECT_EQ(heard["language"], "en");
    EXPECT_GE(words_right(words, heard["text"].get<std::string>()), 0.8) << heard;
}

} // namespace
} // namespace corvina::speech
