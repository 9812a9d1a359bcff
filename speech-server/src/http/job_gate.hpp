#pragma once
// Admission for heavy jobs (transcriptions, syntheses): a fixed number run at once, a bounded number
// wait, and any more are turned away at once, so that the HTTP threads stay free for light requests
// such as /health however many heavy requests arrive.
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/speech_error.hpp"

namespace corvina::speech {

class JobGate {
public:
    JobGate(int workers, std::size_t max_waiting);
    ~JobGate();
    JobGate(const JobGate&) = delete;
    JobGate& operator=(const JobGate&) = delete;

    // Runs `job` on a worker thread and waits for its result. Fails with ErrorKind::Busy, without
    // waiting, when the queue is full. An exception thrown by the job comes out of this call.
    template <class T>
    SpeechResult<T> run(std::function<SpeechResult<T>()> job) {
        auto task = std::make_shared<std::packaged_task<SpeechResult<T>()>>(std::move(job));
        auto result = task->get_future();
        if (!enqueue([task] { (*task)(); }))
            return fail(ErrorKind::Busy, "The speech server is busy with other requests; try again in a moment");
        return result.get();
    }

private:
    bool enqueue(std::function<void()> task);
    void work();
    void release_memory_when_idle();

    std::size_t m_max_waiting;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace corvina::speech
