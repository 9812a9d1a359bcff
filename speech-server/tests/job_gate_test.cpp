#include "service/job_gate.hpp"

#include <atomic>
#include <future>
#include <stdexcept>

#include <gtest/gtest.h>

#include "service/capacity.hpp"

namespace corvina::speech {
namespace {

using namespace std::chrono_literals;

TEST(JobGate, AdmitsTheRunningAndWaitingPlacesAndTurnsAwayBeyondThem) {
    JobGate gate(1, 2);
    std::vector<JobGate::Ticket> tickets;
    for (int i = 0; i < 3; ++i) {
        auto ticket = gate.admit();
        ASSERT_TRUE(ticket) << "place " << i;
        tickets.push_back(std::move(*ticket));
    }
    EXPECT_FALSE(gate.admit());
    tickets.pop_back();
    EXPECT_TRUE(gate.admit()) << "a place given back is free again";
}

TEST(JobGate, RunsAtMostTheWorkerCountAtOnce) {
    JobGate gate(1, 2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> running = 0, most_running = 0, started = 0;
    auto job = [&](int value) {
        return [&, value]() -> SpeechResult<int> {
            ++started;
            const int now = ++running;
            most_running = std::max(most_running.load(), now);
            released.wait();
            --running;
            return value;
        };
    };
    auto run_admitted = [&](int value) {
        return std::async(std::launch::async, [&, value, ticket = gate.admit()] { return gate.run<int>(*ticket, job(value)); });
    };

    auto first = run_admitted(1);
    auto second = run_admitted(2);
    auto third = run_admitted(3);
    while (started == 0) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(gate.admit()) << "all three places are held until their jobs end";

    release.set_value();
    EXPECT_EQ(first.get().value(), 1);
    EXPECT_EQ(second.get().value(), 2);
    EXPECT_EQ(third.get().value(), 3);
    EXPECT_EQ(most_running, 1);
    EXPECT_TRUE(gate.admit());
}

TEST(JobGate, PassesAJobsExceptionToItsCaller) {
    JobGate gate(2, 4);
    const auto ticket = gate.admit();
    EXPECT_THROW(gate.run<int>(*ticket, []() -> SpeechResult<int> { throw std::runtime_error("engine failed"); }),
                 std::runtime_error);
    EXPECT_EQ(gate.run<int>(*ticket, []() -> SpeechResult<int> { return 7; }).value(), 7);
}

TEST(Capacity, GivesEachRunningAndWaitingJobAThreadAndKeepsTheLightOnesApart) {
    for (int jobs : {1, 2, 8, 16, 64}) {
        const Capacity capacity = Capacity::for_jobs(jobs);
        EXPECT_EQ(capacity.running_jobs, jobs);
        EXPECT_EQ(capacity.waiting_jobs, jobs);
        EXPECT_EQ(capacity.body_threads - capacity.running_jobs - capacity.waiting_jobs, Capacity::refusing_threads);
    }
}

} // namespace
} // namespace corvina::speech
