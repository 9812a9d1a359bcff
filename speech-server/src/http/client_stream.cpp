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

// How often a kept-alive connection looks whether the server is stopping.
constexpr auto stop_check_interval = std::chrono::milliseconds(50);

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

bool poll_once(int socket, short events, std::chrono::milliseconds limit) {
    pollfd descriptor{.fd = socket, .events = events, .revents = 0};
    const int ready = ::poll(&descriptor, 1, int(limit.count()));
    return ready > 0 && (descriptor.revents & (events | POLLHUP | POLLERR)) != 0;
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

bool BudgetedServer::next_request_arrives(int socket) const {
    const auto give_up = Clock::now() + m_keep_alive;
    while (svr_sock_ != INVALID_SOCKET && Clock::now() < give_up)
        if (poll_once(socket, POLLIN, stop_check_interval)) return true;
    return false;
}

// The same keep-alive loop as cpp-httplib's own, over a ClientStream.
bool BudgetedServer::process_and_close_socket(socket_t socket) {
    ClientStream stream(socket, m_client_budget);
    bool served = true;
    for (std::size_t left = keep_alive_max_count_; left > 0 && next_request_arrives(socket); --left) {
        stream.begin_request();
        bool connection_closed = false;
        served = process_request(stream, left == 1, connection_closed, {});
        if (!served || connection_closed) break;
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    return served;
}

} // namespace corvina::speech
