/*
 * Sends speech requests through SpeechApi with a scripted synthesis in place of an engine, and
 * checks the status, the JSON and the thread of the answer. The answer arrives by callback on
 * another thread, so a promise carries it back to the test, which waits for it. Failures are
 * covered from unreadable JSON to exceptions thrown by the synthesis.
 */
#include "http/speech_api.hpp"

#include <future>
#include <new>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/fake_speech_service.hpp"

namespace corvina::speech {
namespace {

using namespace std::chrono_literals;

// An answer with the id of the thread its callback ran on.
struct Answered {
    Answer answer;
    std::thread::id thread;
};

// Answers one synthesis request on a worker of a one-place gate, and waits for it.
Answered answer_speech(testing::FakeSpeechService::Synthesis synthesis, const std::string& body) {
    testing::FakeSpeechService service(std::move(synthesis));
    JobGate gate(1, 0);
    SpeechApi api(service, gate);
    std::promise<Answered> answered;
    api.answer_on_worker(*gate.admit(), HeavyEndpoint::Speech, body,
                         [&](Answer answer) { answered.set_value({std::move(answer), std::this_thread::get_id()}); });
    // The future may be taken after the job has started: a value set earlier stays in the
    // promise's shared state.
    auto result = answered.get_future();
    // The wait is bounded because get() alone would block forever if the callback never ran.
    if (result.wait_for(10s) != std::future_status::ready) throw std::runtime_error("no answer");
    return result.get();
}

TEST(SpeechApi, AnswersAHeavyRequestOnAWorkerNotOnTheCallersThread) {
    std::thread::id engine_thread;
    const auto [answer, thread] = answer_speech(
        [&](const SpeechRequest& request) -> SpeechResult<SynthesizedSpeech> {
            engine_thread = std::this_thread::get_id();
            // The text is echoed as the backend, so finding "hello" in the answer shows that the
            // body was parsed and reached the synthesis.
            return SynthesizedSpeech{.wav = {'R', 'I', 'F', 'F'}, .backend = request.text, .device = "cpu", .sample_rate = 8000};
        },
        R"({"text": "hello"})");
    EXPECT_EQ(answer.status, HttpStatus::ok) << answer.json;
    EXPECT_EQ(nlohmann::json::parse(answer.json)["backend"], "hello");
    // Reading engine_thread here is no race: the worker wrote it before setting the promise, and
    // the future was read after that.
    EXPECT_NE(engine_thread, std::this_thread::get_id());
    EXPECT_EQ(thread, engine_thread) << "the answer is handed over on the worker that made it";
}

TEST(SpeechApi, FailuresOfTheRequestOrTheEngineBecomeAnswersWithADetail) {
    struct Case {
        std::string body;
        testing::FakeSpeechService::Synthesis synthesis;
        HttpStatus status;
        std::string detail;
    };
    // The first body breaks off before its value, so it has to be refused without a synthesis,
    // which is null there. The thrown 42 is no std::exception and has no what(), so its detail
    // names only the endpoint.
    const std::vector<Case> cases{
        {"{\"text\": ", nullptr, HttpStatus::bad_request, "not valid JSON"},
        {R"({"text": "x"})", [](const SpeechRequest&) -> SpeechResult<SynthesizedSpeech> { return Error{ErrorKind::Internal, "flite failed"}; },
         HttpStatus::internal_server_error, "flite failed"},
        {R"({"text": "x"})", [](const SpeechRequest&) -> SpeechResult<SynthesizedSpeech> { throw std::bad_alloc(); },
         HttpStatus::internal_server_error,
         "The server failed while answering POST /v1/speech: std::bad_alloc"},
        {R"({"text": "x"})", [](const SpeechRequest&) -> SpeechResult<SynthesizedSpeech> { throw 42; },
         HttpStatus::internal_server_error,
         "The server failed while answering POST /v1/speech"},
    };
    for (const auto& [body, synthesis, status, detail] : cases) {
        const auto [answer, thread] = answer_speech(synthesis, body);
        EXPECT_EQ(answer.status, status) << body;
        // The detail is searched for the expected words, not compared whole, so text around them
        // does not matter.
        EXPECT_NE(nlohmann::json::parse(answer.json)["detail"].get<std::string>().find(detail), std::string::npos)
            << answer.json;
    }
}

} // namespace
} // namespace corvina::speech
