#pragma once
// The real corvina-speech-server binary, started on a free loopback port with its standard error read
// line by line, and stopped with SIGTERM.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace corvina::speech::testing {

class ServerProcess {
public:
    // `arguments` come after "--port 0", and are followed by "--engine classical" unless they name an
    // engine; throws when the server does not report its port in time. A
    // `descriptor_limit` above 0 is the server's limit on open descriptors (soft and hard).
    explicit ServerProcess(std::vector<std::string> arguments = {}, std::string program = server_binary(),
                           unsigned descriptor_limit = 0);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    static std::string server_binary();
    // The real HTTP side over engines scripted by the request's text (support/scripted_speech_server.cpp).
    static std::string scripted_server_binary();

    int port() const { return m_port; }
    pid_t pid() const { return m_pid; }

    // Every line the server has written to standard error so far.
    std::vector<std::string> log_lines();
    // Waits until a log line contains `text`; false after `timeout`.
    bool wait_for_log(const std::string& text, std::chrono::milliseconds timeout);

    // Sends SIGTERM and returns the exit status (or -1 when it did not exit normally).
    int stop();

private:
    void read_log(int descriptor);

    pid_t m_pid = -1;
    int m_port = 0;
    int m_exit_status = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    bool m_closed = false;
};

// Runs the binary to completion with `arguments`; returns its exit status and what it wrote to standard
// output and standard error.
struct ProgramRun {
    int exit_status = -1;
    std::string output;
};
ProgramRun run_server_binary(const std::vector<std::string>& arguments);

} // namespace corvina::speech::testing
