#pragma once
// Connections wait for their next request here, in one thread watching them all (epoll), and hold no HTTP
// thread meanwhile: a client that sends its head byte by byte, or keeps an idle connection open, costs a
// descriptor only, until its deadline. Once a head has arrived whole, the connection goes to one of two
// thread pools: the light threads take the requests answered from their head alone (/health,
// /v1/asr/status, preflights), the body threads every request with a body, heavy ones included. So a light
// request never queues behind a heavy one, nor behind a slow client.
//
// It is cpp-httplib's task queue: the accept loop hands it each new connection, which it only registers.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

namespace corvina::speech {

class RequestDispatcher final : public httplib::TaskQueue {
public:
    using Clock = std::chrono::steady_clock;

    struct Connection {
        int socket;
        std::size_t requests_left; // on this connection, before it is closed
    };
    using Serve = std::function<void(const Connection&)>;

    // `serve` answers the one request whose head has arrived on the connection, on a pool thread.
    RequestDispatcher(int light_threads, int body_threads, Serve serve);
    ~RequestDispatcher() override;
    RequestDispatcher(const RequestDispatcher&) = delete;
    RequestDispatcher& operator=(const RequestDispatcher&) = delete;

    // Runs the accept loop's task at once: it registers the new connection with watch().
    void enqueue(std::function<void()> task) override { task(); }
    // Closes every waiting connection, then lets the pools finish the requests they were given.
    void shutdown() override;

    // Waits for the connection's next request head, or closes the connection at `deadline`.
    void watch(const Connection& connection, Clock::time_point deadline);

private:
    class Descriptor {
    public:
        explicit Descriptor(int fd) : m_fd(fd) {}
        ~Descriptor();
        Descriptor(const Descriptor&) = delete;
        Descriptor& operator=(const Descriptor&) = delete;
        int get() const { return m_fd; }

    private:
        int m_fd;
    };

    struct Waiting {
        Connection connection;
        Clock::time_point deadline;
    };

    void run();
    // Looks whether the head has arrived: hands the connection on, keeps waiting, or closes it.
    void examine(int socket);
    void close_expired(Clock::time_point now);

    Descriptor m_epoll;
    Descriptor m_wake; // an eventfd that ends the watching thread
    httplib::ThreadPool m_light;
    httplib::ThreadPool m_body;
    Serve m_serve;
    std::mutex m_mutex;
    std::map<int, Waiting> m_waiting;
    bool m_stopping = false;
    std::vector<char> m_peek; // used by the watching thread only
    std::thread m_watcher;
};

} // namespace corvina::speech
