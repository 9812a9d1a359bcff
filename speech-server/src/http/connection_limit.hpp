#pragma once
// How many connections the server holds, and which it lets go when a new one comes at the cap: the one that
// has waited longest for its client to send a request (a kept-alive connection nobody uses, a head sent
// half-way). A flood of idle connections then costs its own oldest members, never a new client's request
// nor one being answered. Used on the I/O thread only; no transport inside, so that it can be tested alone.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace corvina::speech {

class ConnectionLimit {
public:
    explicit ConnectionLimit(std::size_t most) : m_most(most) {}
    ConnectionLimit(const ConnectionLimit&) = delete;
    ConnectionLimit& operator=(const ConnectionLimit&) = delete;

    // One connection held, from its accept to its close.
    class Held {
    public:
        explicit Held(ConnectionLimit& limit) : m_limit(&limit) { ++limit.m_held; }
        Held(Held&& other) noexcept : m_limit(std::exchange(other.m_limit, nullptr)) {}
        Held& operator=(Held&&) = delete;
        ~Held() {
            if (m_limit) --m_limit->m_held;
        }

    private:
        ConnectionLimit* m_limit;
    };

    // A held connection waiting for its client's next request head; `close` ends its wait.
    class Idle {
    public:
        Idle(ConnectionLimit& limit, std::function<void()> close);
        Idle(const Idle&) = delete;
        Idle& operator=(const Idle&) = delete;
        ~Idle();

    private:
        ConnectionLimit& m_limit;
        std::uint64_t m_order;
    };

    // Holds a new connection, first closing the oldest idle one when the cap is reached. With no idle
    // connection to close, the new one is held over the cap all the same: every other one is being served.
    Held hold();

    // Closes the idle connection that has waited longest, if there is one (when the system has no descriptor
    // left for a new connection).
    void close_oldest_idle();
    // Closes every idle connection (when the server stops).
    void close_idle();

    std::size_t most() const { return m_most; }
    std::size_t held() const { return m_held; }
    std::size_t idle() const { return m_idle.size(); }

private:
    std::size_t m_most;
    std::size_t m_held = 0;
    std::uint64_t m_next_order = 0;
    std::map<std::uint64_t, std::function<void()>> m_idle; // by when each began to wait, oldest first
};

} // namespace corvina::speech
