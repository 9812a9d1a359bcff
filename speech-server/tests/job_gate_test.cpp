#include "http/job_gate.hpp"

#include <atomic>
#include <future>
#include <stdexcept>

#include <gtest/gtest.h>

namespace corvina::speech {
namespace {

using namespace std::chrono_literals;

TEST(JobGate, RunsAtMostTheWorkerCountAtOnceAndTurnsAwayBeyondTheQueue) {
    JobGate gate(1, 2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> running = 0, most_running = 0;
    auto job = [&](int value) {
        return [&, value]() -> SpeechResult<int> {
            const int now = ++running;
            most_running = std::max(most_running.load(), now);
            released.wait();
            --running;
            return value;
        };
    };

    auto first = std::async(std::launch::async, [&] { return gate.run<int>(job(1)); });
    while (running == 0) std::this_thread::sleep_for(1ms);
    auto second = std::async(std::launch::async, [&] { return gate.run<int>(job(2)); });
    auto third = std::async(std::launch::async, [&] { return gate.run<int>(job(3)); });
    std::this_thread::sleep_for(50ms); // both are queued by now

    const auto turned_away = gate.run<int>(job(4));
    ASSERT_FALSE(turned_away);
    EXPECT_EQ(turned_away.error().kind, ErrorKind::Busy);

    release.set_value();
    EXPECT_EQ(first.get().value(), 1);
    EXPECT_EQ(second.get().value(), 2);
    EXPECT_EQ(third.get().value(), 3);
    EXPECT_EQ(most_running, 1);
}

TEST(JobGate, PassesAJobsExceptionToItsCaller) {
    JobGate gate(2, 4);
    EXPECT_THROW(gate.run<int>([]() -> SpeechResult<int> { throw std::runtime_error("engine failed"); }), std::runtime_error);
    EXPECT_EQ(gate.run<int>([]() -> SpeechResult<int> { return 7; }).value(), 7);
}

} // namespace
} // namespace corvina::speech
