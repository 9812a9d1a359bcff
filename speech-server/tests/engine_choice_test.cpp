// Which engines serve what, for each --engine: the service built, its fallback while the neural model is
// prepared, the answers of the neural engine alone, and the health that /health tells.
#include "engines/engine_choice.hpp"

#include <future>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "corvina/base64.hpp"
#include "engines/fallback_speech_service.hpp"
#include "engines/neural/neural_speech_service.hpp"
#include "http/speech_api.hpp"
#include "support/fake_model_tool.hpp"
#include "support/fixtures.hpp"

namespace corvina::speech {
namespace {

using nlohmann::json;
using testing::eventually;
using testing::FakeModelTool;

// Keeps the order of the engines, so comparing the result with a list checks which engine comes
// first as well as which are there.
std::vector<std::string> engine_names(const CapabilityHealth& capability) {
    std::vector<std::string> names;
    for (const EngineHealth& engine : capability.engines) names.push_back(engine.engine);
    return names;
}

// Fills the callback parameter for messages and drops them; the tests judge by health and answers
// instead.
void ignore(const std::string&) {}

TEST(EngineChoice, EachEngineOptionBuildsItsEngines) {
    // The expected names are in order of preference: auto lists neural before classical for both
    // capabilities.
    struct Case {
        EngineChoice engine;
        std::vector<std::string> transcription;
        std::vector<std::string> synthesis;
    };
    for (const auto& [engine, transcription, synthesis] : std::vector<Case>{
             {EngineChoice::Classical, {"classical"}, {"classical"}},
             {EngineChoice::Neural, {"neural"}, {"neural"}},
             {EngineChoice::Auto, {"neural", "classical"}, {"neural", "classical"}},
         }) {
        ServerOptions options;
        options.engine = engine;
        options.asr_model = "openai/whisper-tiny";
        // The tool's path need not exist, because start() is not called on this service: only its
        // make-up and its health before loading are looked at.
        const auto service = choose_engines(options, 1, ignore, "/nonexistent/corvina-prepare-model");
        const ServiceHealth health = service->health();
        EXPECT_EQ(engine_names(health.transcription), transcription) << engine_name(engine);
        EXPECT_EQ(engine_names(health.synthesis), synthesis) << engine_name(engine);
        for (const EngineHealth& recogniser : health.transcription.engines) {
            // Only the neural recogniser takes its model from options.asr_model; the classical one
            // reports its own fixed name whatever that option says.
            EXPECT_EQ(recogniser.model, recogniser.engine == "neural" ? "openai/whisper-tiny" : "pocketsphinx en-us");
            // This holds for the classical recogniser too: it also counts as loading until
            // start().
            EXPECT_EQ(recogniser.state, ModelState::Loading) << "nothing loads before start()";
        }
    }
}

TEST(EngineChoice, TheModelToolIsLookedForBesideTheServer) {
    // Only the file name and that the path is absolute are checked, since the directory depends on
    // where the build puts the binaries.
    EXPECT_EQ(default_model_tool().filename(), "corvina-prepare-model");
    EXPECT_TRUE(default_model_tool().is_absolute());
}

// The classical side of auto, standing in for pocketsphinx and flite.
class ClassicalStandIn final : public SpeechService {
public:
    // Both capabilities are ready from the start, so in the tests with a fallback serving() finds
    // an engine at any time, whatever state the neural side is in.
    ServiceHealth health() const override {
        return {.transcription = {.engines = {EngineHealth::ready("classical", "pocketsphinx en-us")}},
                .synthesis = {.engines = {EngineHealth::ready("classical", "flite and espeak-ng voices")}}};
    }
    bool transcription_available() const override { return true; }
    // Ignores the audio and answers with fixed words. The neural side's expected answer differs in
    // text, language ("de") and engine, so an answer shows which of the two gave it.
    SpeechResult<Transcript> transcribe(std::span<const std::uint8_t>) override {
        return Transcript{.text = "heard by pocketsphinx", .language = "en", .engine = "classical"};
    }
    SpeechResult<SynthesizedSpeech> synthesise(const SpeechRequest&) override {
        // The four letters are no playable WAV file; the tests read only the backend name from a
        // synthesis.
        return SynthesizedSpeech{.wav = {'R', 'I', 'F', 'F'}, .backend = "flite", .device = "cpu", .sample_rate = 16000};
    }
};

// Builds the real neural service around a scripted tool and a fixed loader, so no model is
// fetched. Tests declare the tool before the service, which makes the service go first when the
// test ends.
std::unique_ptr<NeuralSpeechService> neural_with(const FakeModelTool& tool) {
    return std::make_unique<NeuralSpeechService>(
        NeuralOptions{.model = "openai/whisper-tiny", .model_dir = {}, .tool = tool.command(), .load = testing::fixed_loader()},
        ignore);
}

// The tool's script: it reports 1000000 of 4000000 bytes, then stands still until the test calls
// go(), then reports the model ready. The pause holds the loading state for as long as a test
// needs to look at it.
const std::string ready_after_go = std::string(
    R"(echo '{"event":"progress","stage":"download","file":"model.safetensors","done":1000000,"total":4000000,"rate":1e6}')") +
    "\n" + testing::wait_for_go + R"(echo '{"event":"ready","dir":"/prepared"}')" "\n";

// A heavy request as the server answers it, on the gate's threads.
Answer heavy(SpeechApi& api, HeavyEndpoint endpoint, const std::string& body) {
    const auto ticket = api.admit_heavy_request();
    EXPECT_TRUE(ticket);
    std::promise<Answer> answered;
    // The callback may run on another thread and fills the promise in this frame by reference;
    // get() below keeps the function from returning before the answer is in. An answer that never
    // came would leave the test waiting here.
    api.answer_on_worker(*ticket, endpoint, body, [&](Answer answer) { answered.set_value(std::move(answer)); });
    return answered.get_future().get();
}

std::string transcription_body() {
    return json{{"audio_base64", base64_encode(testing::read_bytes(testing::spoken_recording()))}}.dump();
}

TEST(AutoEngine, ClassicalTranscribesWhileTheNeuralModelLoadsThenNeuralTakesOver) {
    const FakeModelTool tool(ready_after_go);
    FallbackSpeechService service(neural_with(tool), std::make_unique<ClassicalStandIn>());
    JobGate gate(1, 1);
    SpeechApi api(service, gate);
    service.start();
    // Once the download stage shows, the tool is waiting for go(), so the checks up to that call
    // meet a neural engine that is still loading, without a race. Engine 0 is the neural one.
    ASSERT_TRUE(eventually([&] { return service.health().transcription.engines.at(0).progress.stage == "download"; }));

    EXPECT_EQ(json::parse(api.asr_status().json), (json{{"available", true}}));
    auto answer = heavy(api, HeavyEndpoint::Transcribe, transcription_body());
    ASSERT_EQ(answer.status, HttpStatus::ok) << answer.json;
    EXPECT_EQ(json::parse(answer.json), (json{{"text", "heard by pocketsphinx"}, {"language", "en"}, {"engine", "classical"}}));
    const json loading = json::parse(api.health().json);
    EXPECT_EQ(loading["transcription"]["serving"], "classical");
    EXPECT_EQ(loading["transcription"]["engines"][0]["state"], "loading");

    tool.go();
    ASSERT_TRUE(eventually([&] { return service.health().transcription.serving()->engine == "neural"; }));
    answer = heavy(api, HeavyEndpoint::Transcribe, transcription_body());
    ASSERT_EQ(answer.status, HttpStatus::ok) << answer.json;
    EXPECT_EQ(json::parse(answer.json), (json{{"text", "heard by whisper"}, {"language", "de"}, {"engine", "neural"}}));

    // No neural voice: synthesis stays with the classical engine.
    answer = heavy(api, HeavyEndpoint::Speech, json{{"text", "Hello."}}.dump());
    ASSERT_EQ(answer.status, HttpStatus::ok) << answer.json;
    EXPECT_EQ(json::parse(answer.json)["backend"], "flite");
}

TEST(AutoEngine, ClassicalKeepsServingWhenTheNeuralModelFails) {
    const FakeModelTool tool(R"(echo '{"event":"error","message":"no space left on device"}'; exit 1)");
    FallbackSpeechService service(neural_with(tool), std::make_unique<ClassicalStandIn>());
    service.start();
    // Waiting for Unavailable matters: classical also serves while the neural model loads, so
    // without the wait the checks below could pass before the failure had been noticed.
    ASSERT_TRUE(eventually([&] { return service.health().transcription.engines.at(0).state == ModelState::Unavailable; }));
    EXPECT_EQ(service.health().transcription.serving()->engine, "classical");
    const auto heard = service.transcribe(testing::read_bytes(testing::spoken_recording()));
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->engine, "classical");
}

// Without a fallback both refusals reach the client as 503, but only the one for transcription
// ends when the model is ready.
TEST(NeuralEngine, AloneItRefusesTranscriptionWhileLoadingAndSynthesisAlways) {
    const FakeModelTool tool(ready_after_go);
    auto service = neural_with(tool);
    JobGate gate(1, 1);
    SpeechApi api(*service, gate);
    service->start();
    ASSERT_TRUE(eventually([&] { return service->health().transcription.engines.at(0).progress.stage == "download"; }));

    EXPECT_EQ(json::parse(api.asr_status().json), (json{{"available", false}}));
    auto answer = heavy(api, HeavyEndpoint::Transcribe, transcription_body());
    EXPECT_EQ(answer.status, HttpStatus::service_unavailable);
    // The figures come from the tool's progress line, in megabytes of a million bytes: 1000000 of
    // 4000000 gives 1.0 of 4.0 MB.
    EXPECT_EQ(json::parse(answer.json)["detail"], "Transcription is not available yet: openai/whisper-tiny (neural) is loading, "
                                                  "download 1.0 of 4.0 MB");
    answer = heavy(api, HeavyEndpoint::Speech, json{{"text", "Hello."}}.dump());
    EXPECT_EQ(answer.status, HttpStatus::service_unavailable);
    EXPECT_EQ(json::parse(answer.json)["detail"],
              "Synthesis is unavailable: the neural engine is loading openai/whisper-tiny and has no voice yet; start the server "
              "with --engine auto or --engine classical to synthesise");

    tool.go();
    ASSERT_TRUE(eventually([&] { return service->transcription_available(); }));
    EXPECT_EQ(json::parse(api.asr_status().json), (json{{"available", true}}));
    answer = heavy(api, HeavyEndpoint::Transcribe, transcription_body());
    EXPECT_EQ(answer.status, HttpStatus::ok) << answer.json;
    answer = heavy(api, HeavyEndpoint::Speech, json{{"text", "Hello."}}.dump());
    EXPECT_EQ(answer.status, HttpStatus::service_unavailable);
    // Synthesis is still refused after loading, but the detail no longer names a model being
    // loaded.
    EXPECT_EQ(json::parse(answer.json)["detail"], "Synthesis is unavailable: the neural engine has no voice yet; start the "
                                                  "server with --engine auto or --engine classical to synthesise");
}

TEST(HealthAnswer, TellsEachCapabilitysEnginesWithTheirStates) {
    const FakeModelTool tool(ready_after_go);
    FallbackSpeechService service(neural_with(tool), std::make_unique<ClassicalStandIn>());
    JobGate gate(1, 1);
    SpeechApi api(service, gate);
    service.start();
    ASSERT_TRUE(eventually([&] { return service.health().transcription.engines.at(0).progress.stage == "download"; }));
    const Answer loading = api.health();
    EXPECT_EQ(loading.status, HttpStatus::ok) << "the server takes work while a model loads";
    const json classical_recogniser = {{"engine", "classical"}, {"model", "pocketsphinx en-us"}, {"state", "ready"}};
    // The whole object is compared, so an extra field fails too: the rate in the tool's progress
    // line must not appear. In these initialisers a braced list of pairs that each begin with a
    // string becomes an object, any other list an array, as "engines" needs.
    EXPECT_EQ(json::parse(loading.json),
              (json{{"status", "ok"},
                    {"transcription",
                     {{"serving", "classical"},
                      {"engines",
                       {{{"engine", "neural"}, {"model", "openai/whisper-tiny"}, {"state", "loading"},
                         {"loading", {{"stage", "download"}, {"done", 1000000}, {"total", 4000000}}}},
                        classical_recogniser}}}},
                    {"synthesis",
                     {{"serving", "classical"},
                      {"engines",
                       {{{"engine", "neural"}, {"model", ""}, {"state", "unavailable"},
                         {"why", "there is no neural voice for synthesis yet"}},
                        {{"engine", "classical"}, {"model", "flite and espeak-ng voices"}, {"state", "ready"}}}}}}}));

    tool.go();
    ASSERT_TRUE(eventually([&] { return service.health().transcription.serving()->engine == "neural"; }));
    const json ready = json::parse(api.health().json);
    EXPECT_EQ(ready["transcription"]["serving"], "neural");
    // Equality also shows that the "loading" object is gone once the engine is ready.
    EXPECT_EQ(ready["transcription"]["engines"][0], (json{{"engine", "neural"}, {"model", "openai/whisper-tiny"}, {"state", "ready"}}));
}

// start() is not called, so the neural engine stays short of ready and there is no other to serve.
TEST(HealthAnswer, NamesNoServingEngineWhenNoneIsReady) {
    const FakeModelTool tool(testing::wait_for_go);
    auto service = neural_with(tool);
    JobGate gate(1, 1);
    const SpeechApi api(*service, gate);
    // Kept const because operator[] on a mutable json adds a missing key as null, which would let
    // the null checks below pass for a field that is absent.
    const json health = json::parse(api.health().json);
    EXPECT_TRUE(health["transcription"]["serving"].is_null());
    EXPECT_TRUE(health["synthesis"]["serving"].is_null());
    tool.go();
}

} // namespace
} // namespace corvina::speech
