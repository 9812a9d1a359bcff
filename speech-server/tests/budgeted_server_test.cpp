#include <future>

#include <gtest/gtest.h>

#include "http/client_stream.hpp"

namespace corvina::speech {
namespace {

using namespace std::chrono_literals;

// A stop that comes between binding and serving (a SIGTERM while the server loads its models) must not be lost.
TEST(BudgetedServer, AStopAskedForBeforeServingEndsServingAtOnce) {
    BudgetedServer server(1s, 1s, {.light = 1, .body = 1});
    ASSERT_GT(server.bind_to_any_port("127.0.0.1"), 0);
    server.close_listener();
    auto serving = std::async(std::launch::async, [&] { return server.listen_after_bind(); });
    ASSERT_EQ(serving.wait_for(10s), std::future_status::ready) << "serving did not end";
}

} // namespace
} // namespace corvina::speech
