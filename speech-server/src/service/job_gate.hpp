#pragma once
// Admission and execution of heavy jobs (transcriptions, syntheses): a fixed number run at once on worker
// threads, a bounded number wait, and a request admitted holds its place from before its body is read until
// its answer is made. A request that finds every place taken is turned away at once, never queued.
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/speech_error.hpp"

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
    ~JobGate();
    JobGate(const JobGate&) = delete;
    JobGate& operator=(const JobGate&) = delete;

    // A place, or nothing when `workers + max_waiting` requests hold one already.
    std::optional<Ticket> admit();

    // Runs `job` on a worker thread and waits for its result. The ticket guarantees a place in the queue.
    // An exception thrown by the job comes out of this call.
    template <class T>
    SpeechResult<T> run(const Ticket&, std::function<SpeechResult<T>()> job) {
        auto task = std::make_shared<std::packaged_task<SpeechResult<T>()>>(std::move(job));
        auto result = task->get_future();
        enqueue([task] { (*task)(); });
        return result.get();
    }

private:
    void release();
    void enqueue(std::function<void()> task);
    void work();
    void release_memory_when_idle();

    const int m_places;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    int m_admitted = 0;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace corvina::speech
