/*
 * Waiting connections sit in a map keyed by an ever-growing number, so its first entry has waited
 * longest and goes first.
 */
#include "http/connection_limit.hpp"

#include <utility>

namespace corvina::speech {

ConnectionLimit::Idle::Idle(ConnectionLimit& limit, std::function<void()> close)
    : m_limit(limit), m_order(limit.m_next_order++) {
    limit.m_idle.emplace(m_order, std::move(close));
}

// A connection closed as the oldest is already gone from the list.
ConnectionLimit::Idle::~Idle() { m_limit.m_idle.erase(m_order); }

ConnectionLimit::Held ConnectionLimit::hold() {
    if (m_held >= m_most) close_oldest_idle();
    return Held(*this);
}

void ConnectionLimit::close_oldest_idle() {
    if (m_idle.empty()) return;
    // Taken out of the map before the call, so close_idle's loop shrinks it each pass even if
    // ~Idle runs later.
    const auto close = std::move(m_idle.begin()->second);
    m_idle.erase(m_idle.begin());
    close();
}

void ConnectionLimit::close_idle() {
    while (!m_idle.empty()) close_oldest_idle();
}

} // namespace corvina::speech
