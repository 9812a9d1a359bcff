#include "http/http_server.hpp"

#include <future>

#include <gtest/gtest.h>

#include "support/fake_speech_service.hpp"

namespace corvina::speech {
namespace {

using namespace std::chrono_literals;

// A stop that comes between binding and serving (a SIGTERM while the server loads its models) must not be lost.
TEST(HttpServer, AStopAskedForBeforeServingEndsServingAtOnce) {
    testing::FakeSpeechService service;
    JobGate gate(1, 1);
    SpeechApi api(service, gate);
    ServerOptions options;
    options.port = 0;
    HttpServer server(options, api, [](const std::string&) {});
    ASSERT_TRUE(server.bind());
    server.stop();
    auto serving = std::async(std::launch::async, [&] { server.serve(); });
    ASSERT_EQ(serving.wait_for(10s), std::future_status::ready) << "serving did not end";
}

} // namespace
} // namespace corvina::speech
