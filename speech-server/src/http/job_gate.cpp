#include "http/job_gate.hpp"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace corvina::speech {
namespace {

constexpr int heavy_job_niceness = 10;

} // namespace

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

// A synthesis holds tens of MiB of audio and analysis; once no job runs or waits, hand the freed pages back
// to the system so that the server's footprint falls to its idle size after a burst.
void JobGate::release_memory_when_idle() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_queue.empty()) return;
    }
    malloc_trim(0);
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
    // Heavy jobs yield the processor to the HTTP threads, so that /health answers at once while they run.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), heavy_job_niceness);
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
        release_memory_when_idle();
    }
}

} // namespace corvina::speech
