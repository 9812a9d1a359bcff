#pragma once
// A connection to one HTTP client with a time budget per request: the time spent waiting for the client,
// to receive its request or to take its answer, adds up to at most the budget, after which the connection
// is given up. A client that sends byte by byte, stops mid-body or never reads its answer cannot hold an
// HTTP thread longer than that, whatever the per-call timeouts would allow.
#include <chrono>

#include <httplib.h>

namespace corvina::speech {

class ClientStream final : public httplib::Stream {
public:
    ClientStream(int socket, std::chrono::milliseconds budget) : m_socket(socket), m_budget(budget), m_left(budget) {}

    // Starts the budget afresh for the next request on the connection.
    void begin_request() { m_left = m_budget; }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* buffer, size_t size) override;
    ssize_t write(const char* data, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_socket; }

private:
    // Waits for `events` on the socket within what is left of the budget, and charges the wait to it.
    bool wait_for(short events) const;

    int m_socket;
    std::chrono::milliseconds m_budget;
    mutable std::chrono::steady_clock::duration m_left;
};

// cpp-httplib's server with each connection served through a ClientStream.
class BudgetedServer final : public httplib::Server {
public:
    BudgetedServer(std::chrono::milliseconds client_budget, std::chrono::seconds keep_alive)
        : m_client_budget(client_budget), m_keep_alive(keep_alive) {}

private:
    bool process_and_close_socket(socket_t socket) override;
    // Waits for the next request on a kept-alive connection; false when none comes or the server stops.
    bool next_request_arrives(int socket) const;

    std::chrono::milliseconds m_client_budget;
    std::chrono::seconds m_keep_alive;
};

} // namespace corvina::speech
