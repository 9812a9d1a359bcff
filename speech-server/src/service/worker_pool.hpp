#pragma once
// A fixed set of threads that run queued tasks in order, at a lower priority than the I/O thread so that it
// answers at once while they work. Tasks report their own results and must not throw.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace corvina::speech {

class WorkerPool {
public:
    explicit WorkerPool(int threads);
    // Runs the tasks already queued, then ends the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> task);

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace corvina::speech
