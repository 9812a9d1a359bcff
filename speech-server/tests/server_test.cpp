// The corvina-speech-server binary over real HTTP on loopback: each endpoint's answers, every error
// status with its JSON detail and CORS headers, preflights, body limits and the request log.
#include <memory>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "audio/audio_decoder.hpp"
#include "corvina/base64.hpp"
#include "support/fixtures.hpp"
#include "support/server_process.hpp"
#include "support/temp_dir.hpp"

namespace corvina::speech {
namespace {

using nlohmann::json;
using testing::ServerProcess;
using testing::TempDir;

// The origin the server allows by default; a Client sends it unless told otherwise.
constexpr const char* page_origin = "corvina://localhost";
// Allowed only because the SpeechServer suite starts its server with --allow-origin for it.
constexpr const char* extra_origin = "http://localhost:5173";

std::string base64_of(const std::filesystem::path& file) { return base64_encode(testing::read_bytes(file)); }
// Built from the string's own range and not from a C string, so zero bytes inside `text` are
// encoded too.
std::string base64_of_text(const std::string& text) {
    return base64_encode(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A complete synthesis request with every field filled in. The same audio serves as prompt and as
// reference, so a test that spoils one of them still sends the other intact.
json page_synthesis_record(const std::string& text, const std::string& audio) {
    return {{"text", text},          {"prompt_audio_base64", audio}, {"prompt_text", "he was not an ill disposed young man"},
            {"reference_audio_base64", audio}, {"cfg_value", 2},       {"inference_timesteps", 15},
            {"normalize_text", true}, {"denoise_conditioning_audio", true}, {"retry_badcase", true},
            {"response_format", "base64"}};
}

// Talks to the server as a page of one origin would: the origin is fixed at construction and sent
// with each request. Calls return httplib's Result, which is empty when no answer came, so tests
// check it before reading the status.
class Client {
public:
    explicit Client(int port, std::string origin = page_origin) : m_client("127.0.0.1", port), m_origin(std::move(origin)) {
        // Recognition and synthesis have to finish before the answer arrives, so the client waits
        // up to three minutes for it.
        m_client.set_read_timeout(180, 0);
    }

    httplib::Result get(const std::string& path) { return m_client.Get(path, headers()); }
    httplib::Result post(const std::string& path, const std::string& body) {
        return m_client.Post(path, headers(), body, "application/json");
    }
    // Sends a body without announcing its length, so the server can find out that it is too large
    // only while reading. The body is made of 64 KiB pieces and `size` is rounded up to a whole
    // piece: 256 KiB goes out as four.
    httplib::Result post_chunked(const std::string& path, std::size_t size) {
        return m_client.Post(
            path, headers(),
            [size, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                // A run of the letter a is not JSON, so a body that gets past the size limit must
                // still end in a 400.
                const std::string piece(64 * 1024, 'a');
                // httplib calls this function again until done() is called; `sent` lives in the
                // lambda and carries the progress from call to call.
                if (sent >= size) {
                    sink.done();
                    return true;
                }
                sent += piece.size();
                // A failed write is passed on as false, which ends the upload when the server has
                // closed the connection.
                return sink.write(piece.data(), piece.size());
            },
            "application/json");
    }
    // Asks what a browser asks before a cross-origin POST with a JSON content type, which it may
    // not send without permission.
    httplib::Result preflight(const std::string& path) {
        auto request_headers = headers();
        request_headers.emplace("Access-Control-Request-Method", "POST");
        request_headers.emplace("Access-Control-Request-Headers", "content-type");
        return m_client.Options(path, request_headers);
    }

private:
    httplib::Headers headers() const {
        // An empty origin means no Origin header at all, as from a client that is not a browser,
        // and not a header with an empty value.
        if (m_origin.empty()) return {};
        return {{"Origin", m_origin}};
    }

    httplib::Client m_client;
    std::string m_origin;
};

// Checks the status, that the body is JSON with a "detail" text containing `detail_part`, and that
// `origin` (none when empty) may read the answer.
void expect_error(const httplib::Result& result, int status, const std::string& detail_part, const std::string& origin,
                  const std::string& what) {
    // ASSERT returns from this function only; the calling test goes on with its next check.
    ASSERT_TRUE(result) << what << ": no answer (" << httplib::to_string(result.error()) << ")";
    EXPECT_EQ(result->status, status) << what << ": " << result->body;
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json") << what;
    // A missing header reads as "", so passing an empty `origin` checks that the header is absent.
    EXPECT_EQ(result->get_header_value("Access-Control-Allow-Origin"), origin) << what;
    // Expected on refusals too: the answer depends on the Origin, so a cache must not hand one
    // origin's answer to another.
    EXPECT_EQ(result->get_header_value("Vary"), "Origin") << what;
    // With exceptions turned off a bad body gives a discarded value, which is no object, so the
    // next line fails and prints the body.
    const json body = json::parse(result->body, nullptr, false);
    ASSERT_TRUE(body.is_object() && body.contains("detail") && body["detail"].is_string()) << what << ": " << result->body;
    EXPECT_NE(body["detail"].get<std::string>().find(detail_part), std::string::npos)
        << what << ": " << body["detail"].get<std::string>();
}

// One server process and one set of audio files serve the whole suite. They are static because
// gtest makes a new fixture object for each test. The server keeps running between tests, so a
// test must not count on being the first to use it or on an empty log.
class SpeechServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        files = std::make_unique<TempDir>();
        // The same speech in three containers and codecs, two of them resampled, so that
        // transcription has to go through real decoding.
        testing::convert_with_ffmpeg(testing::spoken_recording(), "-ar 44100 -c:a libmp3lame -b:a 64k", *files / "speech.mp3");
        testing::convert_with_ffmpeg(testing::spoken_recording(), "-ar 48000 -c:a libopus", *files / "speech.webm");
        testing::convert_with_ffmpeg(testing::spoken_recording(), "-c:a aac -b:a 64k", *files / "speech.m4a");
        // One second of digital silence at 16 kHz: valid audio without any speech in it.
        testing::run_tool("sox -n -r 16000 -c 1 '" + (*files / "silence.wav").string() + "' trim 0 1");
        // The speech at a twentieth of its amplitude, to be sent before and after the loud noise
        // made below.
        testing::run_tool("sox '" + testing::spoken_recording().string() + "' '" + (*files / "quiet.wav").string() + "' vol 0.05");
        testing::run_tool("sox -n -r 16000 -b 16 -c 1 '" + (*files / "noise.wav").string() + "' synth 3 whitenoise vol 0.5");
        server = std::make_unique<ServerProcess>(std::vector<std::string>{"--allow-origin", extra_origin});
    }
    static void TearDownTestSuite() {
        // The process is ended before its files go, the reverse of the set-up order.
        server.reset();
        files.reset();
    }

    static std::unique_ptr<TempDir> files;
    static std::unique_ptr<ServerProcess> server;
};

std::unique_ptr<TempDir> SpeechServer::files;
std::unique_ptr<ServerProcess> SpeechServer::server;

TEST_F(SpeechServer, HealthTellsTheClassicalEnginesServe) {
    const auto health = Client(server->port()).get("/health");
    ASSERT_TRUE(health);
    const json body = json::parse(health->body);
    EXPECT_EQ(body["status"], "ok");
    // The whole object is compared, so an extra field, such as a reason for being unavailable,
    // would fail as well. The additional braces around the engine make an array with one element.
    EXPECT_EQ(body["transcription"], (json{{"serving", "classical"},
                                           {"engines", {{{"engine", "classical"}, {"model", "pocketsphinx en-us"},
                                                         {"state", "ready"}}}}}));
    EXPECT_EQ(body["synthesis"]["serving"], "classical");
}

// The neural engine alone, with a model folder that holds no model: the server answers at once, says why it
// cannot transcribe, and refuses synthesis, for there is no neural voice.
TEST(NeuralOnlySpeechServer, AnswersAtOnceAndRefusesWhatItCannotDo) {
    // Declared before the server, so it is destroyed after it and the folder exists for as long as
    // the process runs.
    TempDir empty;
    ServerProcess server({"--engine", "neural", "--model-dir", empty.path().string(), "--jobs", "1"});
    Client client(server.port());
    const auto health = client.get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    // Only the engine's name is checked at this point; its state is compared further down, once
    // the log says that it has settled.
    EXPECT_EQ(json::parse(health->body)["transcription"]["engines"].at(0)["engine"], "neural");
    // Needs no waiting: synthesis is refused whether or not the engine has finished looking for
    // its model.
    expect_error(client.post("/v1/speech", json{{"text", "Hello."}}.dump()), 503, "the neural engine", page_origin,
                 "synthesis by the neural engine");
    // The checks below hold only after this line is logged, so the test stops if it does not come
    // within a minute.
    ASSERT_TRUE(server.wait_for_log("(neural): unavailable", std::chrono::seconds(60)));
    const json settled = json::parse(client.get("/health")->body);
    EXPECT_EQ(settled["transcription"]["engines"].at(0)["state"], "unavailable") << settled;
    EXPECT_EQ(json::parse(client.get("/v1/asr/status")->body), (json{{"available", false}}));
    expect_error(client.post("/v1/transcribe", json{{"audio_base64", base64_of(testing::spoken_recording())}}.dump()), 503,
                 "Transcription is unavailable", page_origin, "transcription without the neural model");
}

TEST_F(SpeechServer, HealthAndStatusAnswerWithTheOriginAllowed) {
    Client client(server->port());
    const auto health = client.get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->get_header_value("Access-Control-Allow-Origin"), page_origin);
    EXPECT_EQ(health->get_header_value("Vary"), "Origin");

    const auto status = client.get("/v1/asr/status");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 200);
    EXPECT_EQ(json::parse(status->body), (json{{"available", true}}));
    EXPECT_EQ(status->get_header_value("Access-Control-Allow-Origin"), page_origin);
}

TEST_F(SpeechServer, AnswersPreflightsForTheJsonPosts) {
    for (const char* path : {"/v1/transcribe", "/v1/speech"}) {
        const auto answer = Client(server->port()).preflight(path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 204) << path;
        EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Origin"), page_origin) << path;
        EXPECT_NE(answer->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos) << path;
        // Compared in full, unlike the methods: content-type is the one header the preflight asks
        // for.
        EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Headers"), "content-type") << path;
        // Only the presence of a cache time is required, so its length can change without touching
        // this test.
        EXPECT_FALSE(answer->get_header_value("Access-Control-Max-Age").empty()) << path;
    }
}

TEST_F(SpeechServer, AnswersAnotherOriginOnlyWhenAllowed) {
    const auto allowed = Client(server->port(), extra_origin).get("/health");
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Origin"), extra_origin);

    // Refused before any work, and without the header that would let a browser page of that origin read it.
    for (const std::string origin : {"http://attacker.example", "null"}) {
        Client client(server->port(), origin);
        // The full sentence is expected, with the origin quoted and the option that would allow
        // it, so that a user can act on it.
        const std::string detail = "Origin \"" + origin + "\" may not use this server; allow it with --allow-origin";
        expect_error(client.get("/health"), 403, detail, "", origin + " GET");
        expect_error(client.preflight("/v1/speech"), 403, detail, "", origin + " preflight");
        // The empty audio does not matter, for the request is turned away before its body is
        // looked at.
        expect_error(client.post("/v1/speech", page_synthesis_record("Hello.", "").dump()), 403, detail, "", origin + " POST");
        // Sent again because expect_error() does not look at this header: a refused origin must
        // not learn which methods are allowed.
        const auto preflight = client.preflight("/v1/speech");
        EXPECT_FALSE(preflight->has_header("Access-Control-Allow-Methods")) << origin;
    }
    EXPECT_EQ(Client(server->port(), "").get("/health")->status, 200) << "requests without an Origin are served";
}

TEST_F(SpeechServer, RefusesOtherHostsAndBodiesThatAreNotJson) {
    // A bare httplib client, since Client cannot set Host. It connects to loopback but names
    // another host, as a browser does when a foreign name resolves to this machine.
    httplib::Client rebound("127.0.0.1", server->port());
    const std::string host = "evil.example:" + std::to_string(server->port());
    expect_error(rebound.Get("/health", {{"Host", host}}), 403, "Host \"" + host + "\" does not name this server", "",
                 "a rebound name");
    // Here httplib writes the Host itself, from the name and port it was given, and the guard has
    // to accept it.
    httplib::Client by_name("localhost", server->port());
    EXPECT_EQ(by_name.Get("/health")->status, 200);

    // A text/plain POST needs no preflight, so any web page could send it.
    httplib::Client plain("127.0.0.1", server->port());
    // A complete request that lacks nothing but the right content type, so the type is the only
    // ground for the 415. The origin is an allowed one, so the page may read the refusal.
    const std::string record = page_synthesis_record("Hello.", base64_of(testing::spoken_recording())).dump();
    for (const char* type : {"text/plain", "application/x-www-form-urlencoded"})
        expect_error(plain.Post("/v1/speech", {{"Origin", page_origin}}, record, type), 415,
                     "The request body must be JSON, sent with Content-Type: application/json", page_origin, type);
}

TEST_F(SpeechServer, TranscribesRecordingsInSeveralFormats) {
    for (const auto& file : {testing::spoken_recording(), *files / "speech.mp3", *files / "speech.webm", *files / "speech.m4a"}) {
        const auto answer = Client(server->port()).post("/v1/transcribe", json{{"audio_base64", base64_of(file)}}.dump());
        ASSERT_TRUE(answer) << file;
        ASSERT_EQ(answer->status, 200) << file << ": " << answer->body;
        EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Origin"), page_origin);
        const json body = json::parse(answer->body);
        EXPECT_EQ(body["language"], "en");
        const std::string text = body["text"];
        // rfind from position 0 can match only at the start, so this means "begins with". The
        // words between the start and "young man" are left open, as they may differ from one codec
        // to another.
        EXPECT_EQ(text.rfind("he was not", 0), 0u) << file << ": " << text;
        EXPECT_NE(text.find("young man"), std::string::npos) << file << ": " << text;
    }
}

// The recogniser keeps a noise estimate from one utterance to the next within a stream; every request is a
// stream of its own, so loud noise sent by one client cannot take the words of the next one's quiet speech.
TEST_F(SpeechServer, ARecordingTranscribesToTheSameWordsWhateverCameBefore) {
    // EXPECT and not ASSERT, because ASSERT returns nothing and this lambda has to return a
    // string. Without an answer, or without a "text" in it, the result is empty.
    auto transcript_of = [&](const std::filesystem::path& file) {
        const auto answer = Client(server->port()).post("/v1/transcribe", json{{"audio_base64", base64_of(file)}}.dump());
        EXPECT_TRUE(answer && answer->status == 200) << file;
        return answer ? json::parse(answer->body).value("text", std::string()) : std::string();
    };
    const std::string first = transcript_of(*files / "quiet.wav");
    // Without this, two failed requests would give two empty texts and the comparison at the end
    // would pass.
    EXPECT_NE(first.find("young man"), std::string::npos) << first;
    // The words found in the noise do not matter; the request is made only for what it might leave
    // behind in the server.
    transcript_of(*files / "noise.wav");
    EXPECT_EQ(transcript_of(*files / "quiet.wav"), first);
}

TEST_F(SpeechServer, SilenceTranscribesToAnEmptyText) {
    const auto answer = Client(server->port()).post("/v1/transcribe", json{{"audio_base64", base64_of(*files / "silence.wav")}}.dump());
    ASSERT_TRUE(answer);
    // Silence is a successful transcription and not an error, though the same file is refused with
    // 422 as a reference voice.
    ASSERT_EQ(answer->status, 200) << answer->body;
    EXPECT_EQ(json::parse(answer->body)["text"], "");
}

TEST_F(SpeechServer, SynthesisesThePagesRequestIntoAWav) {
    const auto answer = Client(server->port())
                            .post("/v1/speech", page_synthesis_record("Good evening, and welcome to the show.",
                                                                      base64_of(testing::spoken_recording()))
                                                    .dump());
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Origin"), page_origin);
    const json body = json::parse(answer->body);
    EXPECT_EQ(body["device"], "cpu");
    EXPECT_NE(body["backend"].get<std::string>().find("approximate match"), std::string::npos) << body["backend"];
    const int sample_rate = body["sample_rate"];

    const auto wav = base64_decode(body["audio_base64"].get<std::string>());
    ASSERT_TRUE(wav);
    // 44 bytes is the usual size of a plain WAV header, so a larger file has something after it.
    ASSERT_GT(wav->size(), 44u);
    EXPECT_EQ(std::string(wav->begin(), wav->begin() + 4), "RIFF");
    // Decoded at the rate the answer states, through the project's own decoder, so the file must
    // be readable audio and not just begin with the right letters.
    const auto audio = decode_audio(*wav, {.sample_rate = sample_rate, .max_seconds = 300});
    ASSERT_TRUE(audio) << audio.error().detail;
    // A sentence of eight words takes more than a second; a clip cut short would fail here.
    EXPECT_GT(audio->seconds(), 1.0);
}

TEST_F(SpeechServer, AnswersBadRequestsWithTheRightStatusAndADetail) {
    std::string garbage;
    // Computed and not random, so each run sends the same 2048 bytes: the first is 13, the second
    // (7919 + 13) % 251 = 151.
    for (int i = 0; i < 2048; ++i) garbage += char((i * 7919 + 13) % 251);
    // The length is given because the text contains zero bytes; without it the string would stop
    // after the fifth character.
    const std::string header_only_wav(
        "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x80\x3e\0\0\0\x7d\0\0\x02\0\x10\0data\0\0\0\0", 44);
    // The playlist names a recording that really exists on this machine. The 415 expected below
    // shows that the decoder does not open files that an upload points to.
    const std::string playlist = "#EXTM3U\n#EXTINF:3,speech\n" + testing::spoken_recording().string() + "\n";
    const std::string reference = base64_of(testing::spoken_recording());
    // Overwrites single fields of a complete request, so the changed field is the only reason for
    // a refusal. A nullptr sets the field to null and does not remove it.
    auto speech_with = [&](json changes) {
        json record = page_synthesis_record("Hello there.", reference);
        record.update(changes);
        return record.dump();
    };

    struct Case {
        std::string path;
        std::string body;
        int status;
        std::string detail_part;
    };
    // 400 is for text that cannot be read as JSON or base64, 422 for a field that is missing, of
    // the wrong type or out of bounds, and 415 for bytes that decode but are not audio. So "abc",
    // three characters where base64 takes groups of four, gives 400, while "" is valid base64 for
    // no bytes and gives 415. 5001 letters are one too many. The garbage reference goes with a
    // null prompt, leaving it the only audio in the request.
    const std::vector<Case> cases{
        {"/v1/transcribe", "this is not json", 400, "not valid JSON"},
        {"/v1/transcribe", "[1, 2]", 400, "JSON object"},
        {"/v1/transcribe", "{}", 422, "\"audio_base64\" is required"},
        {"/v1/transcribe", R"({"audio_base64": 12})", 422, "\"audio_base64\" must be a string"},
        {"/v1/transcribe", R"({"audio_base64": "abc"})", 400, "not valid base64"},
        {"/v1/transcribe", R"({"audio_base64": "QUJD\nREVG"})", 400, "not valid base64"},
        {"/v1/transcribe", R"({"audio_base64": ""})", 415, "Cannot decode the audio"},
        {"/v1/transcribe", json{{"audio_base64", base64_of_text(garbage)}}.dump(), 415, "Cannot decode the audio"},
        {"/v1/transcribe", json{{"audio_base64", base64_of_text(header_only_wav)}}.dump(), 415, "Cannot decode the audio"},
        {"/v1/transcribe", json{{"audio_base64", base64_of_text(playlist)}}.dump(), 415, "Cannot decode the audio"},
        {"/v1/speech", "{\"text\": ", 400, "not valid JSON"},
        {"/v1/speech", "{}", 422, "\"text\" is required"},
        {"/v1/speech", speech_with({{"text", 42}}), 422, "\"text\" must be a string"},
        {"/v1/speech", speech_with({{"text", " \n\t "}}), 422, "\"text\" must not be empty"},
        {"/v1/speech", speech_with({{"text", std::string(5001, 'a')}}), 422, "longer than 5000"},
        {"/v1/speech", speech_with({{"cfg_value", "2"}}), 422, "\"cfg_value\" must be a number"},
        {"/v1/speech", speech_with({{"inference_timesteps", true}}), 422, "\"inference_timesteps\" must be a number"},
        {"/v1/speech", speech_with({{"normalize_text", "yes"}}), 422, "\"normalize_text\" must be true or false"},
        {"/v1/speech", speech_with({{"denoise_conditioning_audio", 1}}), 422, "\"denoise_conditioning_audio\""},
        {"/v1/speech", speech_with({{"retry_badcase", json::array()}}), 422, "\"retry_badcase\""},
        {"/v1/speech", speech_with({{"response_format", "wav"}}), 422, "\"response_format\" must be \"base64\""},
        {"/v1/speech", speech_with({{"prompt_text", 3}}), 422, "\"prompt_text\" must be a string"},
        {"/v1/speech", speech_with({{"reference_audio_base64", json::object()}}), 422, "\"reference_audio_base64\""},
        {"/v1/speech", speech_with({{"reference_audio_base64", "%%%%"}}), 400, "\"reference_audio_base64\" is not valid base64"},
        {"/v1/speech", speech_with({{"prompt_audio_base64", "Zm9v="}}), 400, "\"prompt_audio_base64\" is not valid base64"},
        {"/v1/speech", speech_with({{"reference_audio_base64", base64_of_text(garbage)}, {"prompt_audio_base64", nullptr}}), 415,
         "Cannot decode the audio"},
        {"/v1/speech", speech_with({{"reference_audio_base64", base64_of(*files / "silence.wav")}}), 422,
         "too little voiced speech"},
    };
    // The label takes only the first 60 characters, since some bodies hold a whole recording.
    for (const auto& [path, body, status, detail_part] : cases)
        expect_error(Client(server->port()).post(path, body), status, detail_part, page_origin, path + " " + body.substr(0, 60));

    expect_error(Client(server->port()).get("/v2/anything"), 404, "No such endpoint", page_origin, "unknown path");
    // A known path with the wrong method counts as unknown: the answer is 404 and not 405.
    expect_error(Client(server->port()).post("/health", "{}"), 404, "No such endpoint", page_origin, "POST /health");
}

// Two requests on paths of this test's own; once the second is logged, the first has been logged as
// often as it ever will be.
TEST_F(SpeechServer, LogsOneLinePerRequest) {
    Client client(server->port());
    client.get("/v2/log-probe-first");
    client.get("/v2/log-probe-last");
    // Waits for the second request's line, because an answer can reach the client before its line
    // is in the log.
    ASSERT_TRUE(server->wait_for_log("GET /v2/log-probe-last 404", std::chrono::seconds(5)));
    const auto lines = server->log_lines();
    const auto lines_for = [&](std::string_view request) {
        // The start and the end of a line are fixed, and what stands between the status and the
        // origin is left open. Other tests log to the same server, so the count goes by path.
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.starts_with(request) && line.ends_with(" origin " + std::string(page_origin));
        });
    };
    EXPECT_EQ(lines_for("GET /v2/log-probe-first 404 "), 1);
    EXPECT_EQ(lines_for("GET /v2/log-probe-last 404 "), 1);
}

// A server with a 1 MiB body limit and no recognition model.
class LimitedSpeechServer : public ::testing::Test {
protected:
    // A model folder that does not exist must not keep the server from starting: the tests below
    // need it to refuse transcription while still answering everything else.
    static void SetUpTestSuite() {
        server = std::make_unique<ServerProcess>(
            std::vector<std::string>{"--max-body-mb", "1", "--pocketsphinx-model", "/nonexistent/model", "--jobs", "1"});
    }
    static void TearDownTestSuite() { server.reset(); }

    static std::unique_ptr<ServerProcess> server;
};

std::unique_ptr<ServerProcess> LimitedSpeechServer::server;

TEST_F(LimitedSpeechServer, RefusesBodiesOverTheLimitWhetherSizedOrChunked) {
    constexpr std::size_t mebibyte = std::size_t(1) << 20;
    // The client announces this length up front, 64 KiB over the limit, so the size is known
    // before the body is read.
    expect_error(Client(server->port()).post("/v1/speech", std::string(mebibyte + 64 * 1024, 'a')), 413, "1 MiB",
                 page_origin, "sized body");
    // The chunked bodies here, 1.5 and 1.25 MiB, stay below twice the limit. The server reads
    // those to their end, so the client is sure to receive the 413; a larger one could end in a
    // closed connection.
    expect_error(Client(server->port()).post_chunked("/v1/speech", mebibyte + mebibyte / 2), 413, "1 MiB", page_origin,
                 "chunked body");
    expect_error(Client(server->port()).post_chunked("/v1/transcribe", mebibyte + mebibyte / 4), 413, "--max-body-mb",
                 page_origin, "chunked body to the transcription");
    // A chunked body within the limit is read whole.
    expect_error(Client(server->port()).post_chunked("/v1/speech", 256 * 1024), 400, "not valid JSON", page_origin,
                 "small chunked body");
}

TEST_F(LimitedSpeechServer, CutsOffAChunkedBodyFarOverTheLimitAndGoesOn) {
    // Past twice the limit the server stops reading and closes; the client may see the 413 or only the
    // closed connection, depending on how much it had sent by then.
    const auto answer = Client(server->port()).post_chunked("/v1/speech", std::size_t(16) << 20);
    // No answer at all is an accepted outcome here; only a different status is wrong.
    if (answer) {
        EXPECT_EQ(answer->status, 413);
    }
    // A new connection after the cut-off one: the server must have dropped that client alone and
    // still serve others.
    const auto health = Client(server->port()).get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST_F(LimitedSpeechServer, ReportsTranscriptionUnavailableWithoutItsModel) {
    const auto status = Client(server->port()).get("/v1/asr/status");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 200);
    EXPECT_EQ(json::parse(status->body), (json{{"available", false}}));
    // The recording must stay below the 1 MiB limit even in base64, which adds a third to its
    // size; otherwise the answer would be 413 and not 503.
    expect_error(Client(server->port()).post("/v1/transcribe", json{{"audio_base64", base64_of(testing::spoken_recording())}}.dump()),
                 503, "unavailable", page_origin, "transcription without a model");
    EXPECT_TRUE(server->wait_for_log("transcription unavailable", std::chrono::seconds(1)));
}

TEST_F(LimitedSpeechServer, HealthTellsWhyNoEngineTranscribes) {
    const auto health = Client(server->port()).get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200) << "the server still synthesises";
    const json body = json::parse(health->body);
    // With no engine able to transcribe, "serving" is null, while the list still names the engine
    // and says why it is out.
    EXPECT_TRUE(body["transcription"]["serving"].is_null()) << body;
    // at() throws on an empty list, so an engine left out of the report fails the test.
    const json& recogniser = body["transcription"]["engines"].at(0);
    EXPECT_EQ(recogniser["engine"], "classical");
    EXPECT_EQ(recogniser["state"], "unavailable");
    EXPECT_FALSE(recogniser["why"].get<std::string>().empty()) << body;
    EXPECT_EQ(body["synthesis"]["serving"], "classical");
}

// Stops the process that the whole suite shares, so it has to remain the last test of this
// fixture: one that ran after it would find no server.
TEST_F(LimitedSpeechServer, EndsCleanlyOnSigterm) {
    const int status = server->stop();
    std::string log;
    // Gathered after the stop, so a failure message also shows what was logged during the
    // shutdown.
    for (const auto& line : server->log_lines()) log += line + "\n";
    // A process killed by the signal would not report 0; the server has to catch it and exit by
    // itself.
    EXPECT_EQ(status, 0) << "the server's log:\n" << log;
}

TEST(SpeechServerCommandLine, PrintsHelpAndRefusesUnknownOptions) {
    const auto help = testing::run_server_binary({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.output.find("Usage: corvina-speech-server"), std::string::npos);
    EXPECT_NE(help.output.find("--allow-origin"), std::string::npos);

    const auto unknown = testing::run_server_binary({"--bogus"});
    // The exit status tells the failures apart: 2 for a command line that cannot be read, 1 for a
    // server that cannot start listening.
    EXPECT_EQ(unknown.exit_status, 2);
    EXPECT_NE(unknown.output.find("unknown option \"--bogus\""), std::string::npos) << unknown.output;
}

TEST(SpeechServerCommandLine, FailsWhenThePortIsTaken) {
    // Has to stay alive while the second process tries its port. That port is asked from the
    // running server, so no fixed number can clash with another program.
    ServerProcess first({"--pocketsphinx-model", "/nonexistent/model"});
    const auto second = testing::run_server_binary({"--port", std::to_string(first.port()), "--pocketsphinx-model", "/nonexistent/model"});
    EXPECT_EQ(second.exit_status, 1);
    EXPECT_NE(second.output.find("cannot listen"), std::string::npos) << second.output;
}

} // namespace
} // namespace corvina::speech
