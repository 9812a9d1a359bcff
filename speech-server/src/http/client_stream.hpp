#pragma once
// A connection to one HTTP client with a time budget per request: the time spent waiting for the client,
// to receive its request or to take its answer, adds up to at most the budget, after which the connection
// is given up. A client that sends byte by byte, stops mid-body or never reads its answer cannot hold an
// HTTP thread longer than that, whatever the per-call timeouts would allow.
#include <chrono>

#include <httplib.h>

#include "http/request_dispatcher.hpp"

namespace corvina::speech {

class ClientStream final : public httplib::Stream {
public:
    ClientStream(int socket, std::chrono::milliseconds budget) : m_socket(socket), m_left(budget) {}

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
    mutable std::chrono::steady_clock::duration m_left;
};

// Asks the connection of the request being answered on this thread to close once the answer is out, so
// that a client done with its heavy request does not keep an HTTP thread waiting for its next one.
void close_connection_after_answer();

// cpp-httplib's server with each request served through a ClientStream, and its connections waiting for
// their requests in a RequestDispatcher instead of on HTTP threads.
class BudgetedServer final : public httplib::Server {
public:
    struct Threads {
        int light; // requests answered from their head alone
        int body;  // requests with a body
    };

    BudgetedServer(std::chrono::milliseconds client_budget, std::chrono::seconds keep_alive, Threads threads);

    // cpp-httplib listens with room for 5 connections not yet accepted; in a burst of clients the kernel
    // drops the connections beyond that (their clients retry a second later, or are reset). Called after
    // binding, this widens the room to the system's limit.
    void widen_listen_queue();

    // Stops serving, or makes serving end at once when it has not begun yet (cpp-httplib's own stop() does
    // nothing then, and a stop asked for during start-up would be lost).
    void close_listener();

private:
    bool process_and_close_socket(socket_t socket) override;
    void serve_request(const RequestDispatcher::Connection& connection);

    std::chrono::milliseconds m_client_budget;
    std::chrono::seconds m_keep_alive;
    RequestDispatcher* m_dispatcher = nullptr; // the task queue of the current listen, owned by cpp-httplib
};

} // namespace corvina::speech
