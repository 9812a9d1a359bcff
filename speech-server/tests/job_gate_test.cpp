/*
 * Checks the gate that limits how many requests are served at once, mostly on a gate of one
 * running and two waiting places. A ticket from admit() holds a place for as long as it exists,
 * and post() and read() both take that ticket. The tests hold jobs on a shared future, so that
 * what is running and what waits is known when they assert.
 */
#include "service/job_gate.hpp"

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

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
    // One running and two waiting places make three, so the fourth request gets no ticket.
    EXPECT_FALSE(gate.admit());
    tickets.pop_back();
    EXPECT_TRUE(gate.admit()) << "a place given back is free again";
}

TEST(JobGate, RunsAtMostTheWorkerCountAtOnceAndNeverOnTheCallersThread) {
    JobGate gate(1, 2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> running = 0, most_running = 0, started = 0;
    std::vector<std::future<std::thread::id>> ran;
    std::vector<JobGate::Ticket> tickets;
    for (int i = 0; i < 3; ++i) {
        tickets.push_back(std::move(*gate.admit()));
        // Shared, because a promise cannot be copied and the lambda that captures it otherwise
        // could not be either.
        auto done = std::make_shared<std::promise<std::thread::id>>();
        ran.push_back(done->get_future());
        gate.post(tickets.back(), [&, done] {
            ++started;
            const int now = ++running;
            most_running = std::max(most_running.load(), now);
            released.wait();
            --running;
            // Set last: once all three futures are ready, no job changes the counters any more and
            // most_running is final.
            done->set_value(std::this_thread::get_id());
        });
    }
    while (started == 0) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(gate.admit()) << "all three places are held while their tickets are";

    // One release serves all three jobs: the shared future stays ready, so the two still waiting
    // pass straight through when their turn comes.
    release.set_value();
    for (auto& thread : ran) {
        ASSERT_EQ(thread.wait_for(10s), std::future_status::ready);
        EXPECT_NE(thread.get(), std::this_thread::get_id());
    }
    EXPECT_EQ(most_running, 1);
    tickets.clear();
    EXPECT_TRUE(gate.admit());
}

// Reading a request (parsing, checking) never waits for a worker, so that one that cannot be served is
// answered at once even while every worker is busy.
TEST(JobGate, ReadsEveryAdmittedRequestAtOnceWhileTheWorkersAreBusy) {
    std::atomic<int> reading = 0;
    std::promise<void> all_reading;
    std::promise<void> release;
    JobGate gate(1, 2); // after what its tasks use: its threads end first
    std::vector<JobGate::Ticket> tickets;
    for (int i = 0; i < 3; ++i) tickets.push_back(std::move(*gate.admit()));
    // Occupies the only worker until the release at the end, so the reads below cannot be relying
    // on it.
    gate.post(tickets[0], [released = release.get_future().share()] { released.wait(); });
    for (auto& ticket : tickets)
        gate.read(ticket, [&] {
            // Each increment yields a different number, so exactly one task sees 3; setting the
            // promise twice would throw.
            if (++reading == 3) all_reading.set_value();
            while (reading < 3) std::this_thread::sleep_for(1ms); // each waits for the others: all run at once
        });
    EXPECT_EQ(all_reading.get_future().wait_for(10s), std::future_status::ready) << reading << " read at once";
    release.set_value();
}

TEST(Capacity, HasAsManyWaitingPlacesAsRunningJobs) {
    for (int jobs : {1, 2, 8, 16, 64}) {
        const Capacity capacity = Capacity::for_jobs(jobs);
        EXPECT_EQ(capacity.running_jobs, jobs);
        EXPECT_EQ(capacity.waiting_jobs, jobs);
    }
}

} // namespace
} // namespace corvina::speech
