#include "service/job_gate.hpp"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace corvina::speech {
namespace {

constexpr int heavy_job_niceness = 10;

} // namespace

JobGate::Ticket::~Ticket() {
    if (m_gate) m_gate->release();
}

JobGate::JobGate(int workers, int max_waiting) : m_places(workers + max_waiting) {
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

std::optional<JobGate::Ticket> JobGate::admit() {
    std::lock_guard lock(m_mutex);
    if (m_admitted >= m_places) return std::nullopt;
    ++m_admitted;
    return Ticket(*this);
}

void JobGate::release() {
    bool idle = false;
    {
        std::lock_guard lock(m_mutex);
        idle = --m_admitted == 0;
    }
    if (idle) release_memory_when_idle();
}

// A synthesis holds tens of MiB of audio and analysis, and an admitted request its body; once no request
// holds a place, hand the freed pages back to the system so that the footprint falls to its idle size.
void JobGate::release_memory_when_idle() { malloc_trim(0); }

void JobGate::enqueue(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(task));
    }
    m_queued.notify_one();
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
    }
}

} // namespace corvina::speech
