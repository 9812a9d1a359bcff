#include "http/client_stream.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace corvina::speech {
namespace {

using Clock = std::chrono::steady_clock;

// Each connection is served start to end by one thread, so its wish to close can live there.
thread_local bool closing_after_answer = false;

void address_of(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

} // namespace

bool ClientStream::wait_for(short events) const {
    while (m_left > Clock::duration::zero()) {
        const auto started = Clock::now();
        const auto limit = std::chrono::ceil<std::chrono::milliseconds>(m_left);
        pollfd descriptor{.fd = m_socket, .events = events, .revents = 0};
        const int ready = ::poll(&descriptor, 1, int(limit.count()));
        m_left -= Clock::now() - started;
        if (ready > 0) return true; // readiness, or an error or hang-up that the next call reports
        if (ready < 0 && errno != EINTR) return false;
    }
    return false;
}

bool ClientStream::is_readable() const { return wait_for(POLLIN); }

bool ClientStream::is_writable() const { return wait_for(POLLOUT); }

// Neither call blocks beyond its wait: a blocking send of a large answer would wait for the client for
// as long as it takes, outside the budget.
ssize_t ClientStream::read(char* buffer, size_t size) {
    while (wait_for(POLLIN)) {
        const ssize_t received = ::recv(m_socket, buffer, size, MSG_DONTWAIT);
        if (received >= 0 || (errno != EAGAIN && errno != EINTR)) return received;
    }
    return -1;
}

ssize_t ClientStream::write(const char* data, size_t size) {
    while (wait_for(POLLOUT)) {
        const ssize_t sent = ::send(m_socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0 || (errno != EAGAIN && errno != EINTR)) return sent;
    }
    return -1;
}

void ClientStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) address_of(address, ip, port);
}

void ClientStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) address_of(address, ip, port);
}

void close_connection_after_answer() { closing_after_answer = true; }

BudgetedServer::BudgetedServer(std::chrono::milliseconds client_budget, std::chrono::seconds keep_alive, Threads threads)
    : m_client_budget(client_budget), m_keep_alive(keep_alive) {
    // Announced in each answer's Keep-Alive header, so that clients stop reusing a connection before the
    // server closes it instead of sending a request into the closing socket.
    set_keep_alive_timeout(keep_alive.count());
    new_task_queue = [this, threads] {
        m_dispatcher = new RequestDispatcher(threads.light, threads.body,
                                             [this](const RequestDispatcher::Connection& connection) { serve_request(connection); });
        return m_dispatcher;
    };
}

void BudgetedServer::widen_listen_queue() { ::listen(svr_sock_, SOMAXCONN); }

void BudgetedServer::close_listener() {
    const socket_t listener = svr_sock_.exchange(INVALID_SOCKET);
    if (listener == INVALID_SOCKET) return;
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
}

// A new connection's first request head must arrive within the client budget.
bool BudgetedServer::process_and_close_socket(socket_t socket) {
    m_dispatcher->watch({socket, keep_alive_max_count_}, Clock::now() + m_client_budget);
    return true;
}

// One request, then the connection goes back to wait for the next one (for as long as an idle kept-alive
// connection is kept), unless it is to close.
void BudgetedServer::serve_request(const RequestDispatcher::Connection& connection) {
    ClientStream stream(connection.socket, m_client_budget);
    closing_after_answer = false;
    bool connection_closed = false;
    const bool last = connection.requests_left <= 1;
    const bool served = process_request(stream, last, connection_closed, {});
    if (served && !last && !connection_closed && !closing_after_answer && svr_sock_ != INVALID_SOCKET) {
        m_dispatcher->watch({connection.socket, connection.requests_left - 1}, Clock::now() + m_keep_alive);
        return;
    }
    ::shutdown(connection.socket, SHUT_RDWR);
    ::close(connection.socket);
}

} // namespace corvina::speech
