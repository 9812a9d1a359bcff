#include "http/request_dispatcher.hpp"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "http/request_head.hpp"

namespace corvina::speech {
namespace {

// Longer heads are handed on as they are, for cpp-httplib to refuse (it allows 8 KiB per line).
constexpr std::size_t max_head_bytes = 64 * 1024;
// How often deadlines are looked at when no connection stirs.
constexpr int deadline_check_ms = 100;
constexpr int events_per_wait = 64;

void close_connection(int socket) {
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

} // namespace

RequestDispatcher::Descriptor::~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
}

RequestDispatcher::RequestDispatcher(int light_threads, int body_threads, Serve serve)
    : m_epoll(epoll_create1(EPOLL_CLOEXEC)), m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_light(std::size_t(light_threads)), m_body(std::size_t(body_threads)), m_serve(std::move(serve)),
      m_peek(max_head_bytes) {
    epoll_event wake{.events = EPOLLIN, .data = {.fd = m_wake.get()}};
    epoll_ctl(m_epoll.get(), EPOLL_CTL_ADD, m_wake.get(), &wake);
    m_watcher = std::thread([this] { run(); });
}

RequestDispatcher::~RequestDispatcher() { shutdown(); }

void RequestDispatcher::shutdown() {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        m_stopping = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wake.get(), &one, sizeof one);
    m_watcher.join();
    m_light.shutdown();
    m_body.shutdown();
}

void RequestDispatcher::watch(const Connection& connection, Clock::time_point deadline) {
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
        close_connection(connection.socket);
        return;
    }
    m_waiting[connection.socket] = {connection, deadline};
    // Edge-triggered: a look only peeks, so the bytes of an incomplete head stay in the socket, and a
    // level-triggered watch would report them again at once, spinning until the head is whole. An edge comes
    // when more bytes arrive; one comes at once too if some are there already.
    epoll_event event{.events = EPOLLIN | EPOLLRDHUP | EPOLLET, .data = {.fd = connection.socket}};
    if (epoll_ctl(m_epoll.get(), EPOLL_CTL_ADD, connection.socket, &event) != 0) {
        m_waiting.erase(connection.socket);
        close_connection(connection.socket);
    }
}

void RequestDispatcher::run() {
    epoll_event events[events_per_wait];
    auto next_check = Clock::now();
    while (true) {
        const int ready = epoll_wait(m_epoll.get(), events, events_per_wait, deadline_check_ms);
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) break;
        }
        for (int i = 0; i < ready; ++i) examine(events[i].data.fd);
        if (const auto now = Clock::now(); now >= next_check) {
            close_expired(now);
            next_check = now + std::chrono::milliseconds(deadline_check_ms);
        }
    }
    std::lock_guard lock(m_mutex);
    for (const auto& [socket, waiting] : m_waiting) close_connection(socket);
    m_waiting.clear();
}

void RequestDispatcher::examine(int socket) {
    const ssize_t peeked = ::recv(socket, m_peek.data(), m_peek.size(), MSG_PEEK | MSG_DONTWAIT);
    std::unique_lock lock(m_mutex);
    const auto found = m_waiting.find(socket);
    if (found == m_waiting.end()) return;
    if (peeked < 0 && (errno == EAGAIN || errno == EINTR)) return; // nothing new: wait for the next edge
    const std::string_view bytes(m_peek.data(), peeked > 0 ? std::size_t(peeked) : 0);
    const auto head_length = complete_head_length(bytes);
    if (peeked > 0 && !head_length && bytes.size() < m_peek.size()) return; // wait for more of the head
    const Connection connection = found->second.connection;
    m_waiting.erase(found);
    epoll_ctl(m_epoll.get(), EPOLL_CTL_DEL, socket, nullptr);
    lock.unlock();
    if (peeked <= 0) {
        close_connection(socket); // closed by the client, or broken
        return;
    }
    auto& pool = head_length && answered_from_head(bytes.substr(0, *head_length)) ? m_light : m_body;
    pool.enqueue([this, connection] { m_serve(connection); });
}

void RequestDispatcher::close_expired(Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    for (auto waiting = m_waiting.begin(); waiting != m_waiting.end();) {
        if (waiting->second.deadline > now) {
            ++waiting;
            continue;
        }
        epoll_ctl(m_epoll.get(), EPOLL_CTL_DEL, waiting->first, nullptr);
        close_connection(waiting->first);
        waiting = m_waiting.erase(waiting);
    }
}

} // namespace corvina::speech
