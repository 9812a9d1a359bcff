#include "http/job_gate.hpp"

namespace corvina::speech {

JobGate::JobGate(int workers, std::size_t max_waiting) : m_max_waiting(max_waiting) {
    for (int i = 0; i < workers; ++i) m_workers.emplace_back([this] { work(); });
}

JobGate::~JobGate() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_queued.notify_all();
    for (auto& worker : m_workers) worker.join();
}

bool JobGate::enqueue(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.size() >= m_max_waiting) return false;
        m_queue.push_back(std::move(task));
    }
    m_queued.notify_one();
    return true;
}

void JobGate::work() {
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
