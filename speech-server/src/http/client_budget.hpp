#pragma once
// The time one request may spend waiting for its client: to receive the body and to take the answer, added
// up. A client that sends byte by byte, stops mid-body or never reads its answer is given up once it is
// spent, whatever each single wait would allow. Time spent on the request's job is not charged.
#include <algorithm>
#include <chrono>

namespace corvina::speech {

class ClientBudget {
public:
    using Clock = std::chrono::steady_clock;

    explicit ClientBudget(Clock::duration budget) : m_left(budget) {}

    Clock::duration left() const { return std::max(m_left, Clock::duration::zero()); }

    // Charges the wait that began at `started` and has just ended.
    void charge_since(Clock::time_point started) { m_left -= Clock::now() - started; }

private:
    Clock::duration m_left;
};

} // namespace corvina::speech
