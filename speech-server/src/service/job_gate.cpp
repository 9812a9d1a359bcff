#include "service/job_gate.hpp"

#include <malloc.h>

namespace corvina::speech {

JobGate::Ticket::~Ticket() {
    if (m_gate) m_gate->release();
}

JobGate::JobGate(int workers, int max_waiting)
    : m_places(workers + max_waiting), m_workers(workers), m_readers(workers + max_waiting) {}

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
// holds a place, hand the freed pages back to the system so that the footprint falls to its idle size. On a
// reader thread: the last place is given back on the I/O thread, and trimming a large heap takes a while.
void JobGate::release_memory_when_idle() {
    m_readers.post([] { malloc_trim(0); });
}

void JobGate::read(const Ticket&, std::function<void()> task) { m_readers.post(std::move(task)); }

void JobGate::post(const Ticket&, std::function<void()> job) { m_workers.post(std::move(job)); }

} // namespace corvina::speech
