#include "service/worker_pool.hpp"

#include <sys/resource.h>
#include <unistd.h>

namespace corvina::speech {
namespace {

constexpr int worker_niceness = 10;

} // namespace

WorkerPool::WorkerPool(int threads) {
    for (int i = 0; i < threads; ++i) m_threads.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_queued.notify_all();
    for (auto& thread : m_threads) thread.join();
}

void WorkerPool::post(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(task));
    }
    m_queued.notify_one();
}

void WorkerPool::work() {
    // Heavy work yields the processor to the I/O thread, so that /health answers at once while it runs.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), worker_niceness);
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_queued.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty()) return; // stopping, and nothing left that a caller waits for
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        task();
    }
}

} // namespace corvina::speech
