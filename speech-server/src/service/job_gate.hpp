#pragma once
// Admission and execution of heavy jobs (transcriptions, syntheses): a fixed number run at once on worker
// threads, a bounded number wait, and a request admitted holds its place from before its body is read until
// its answer is made. A request that finds every place taken is turned away at once, never queued. Each place
// has a reader thread too, so that reading an admitted request (parsing, checking, decoding its body) never
// waits behind the running jobs: a request that cannot be served is answered at once.
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "service/worker_pool.hpp"

namespace corvina::speech {

class JobGate {
public:
    // A place among the running and waiting jobs; given back when destroyed.
    class Ticket {
    public:
        Ticket(Ticket&& other) noexcept : m_gate(std::exchange(other.m_gate, nullptr)) {}
        Ticket& operator=(Ticket&&) = delete;
        ~Ticket();

    private:
        friend class JobGate;
        explicit Ticket(JobGate& gate) : m_gate(&gate) {}
        JobGate* m_gate;
    };

    JobGate(int workers, int max_waiting);
    JobGate(const JobGate&) = delete;
    JobGate& operator=(const JobGate&) = delete;

    // A place, or nothing when `workers + max_waiting` requests hold one already.
    std::optional<Ticket> admit();

    // Runs `task` on a reader thread at once (there is one per place). Returns at once; the task reports its own result.
    void read(const Ticket&, std::function<void()> task);
    // Queues `job` for a worker thread and returns at once; the ticket guarantees it a place in the queue.
    // The job reports its own result: the caller never waits on a worker.
    void post(const Ticket&, std::function<void()> job);

private:
    void release();
    void release_memory_when_idle();

    const int m_places;
    std::mutex m_mutex;
    int m_admitted = 0;
    WorkerPool m_workers;
    WorkerPool m_readers; // after the workers: a reading task may queue a job, so the readers end first
};

} // namespace corvina::speech
