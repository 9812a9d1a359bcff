#include "support/server_process.hpp"

#include <algorithm>

#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvina::speech::testing {
namespace {

constexpr auto start_timeout = std::chrono::seconds(60);

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int ends[2];
        // O_CLOEXEC closes both ends at exec, so the server keeps just the dup2 copies, and no
        // other child holds the pipe open.
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        read = ends[0], write = ends[1];
    }
};

// Starts the binary with `output` as its standard error, and as its standard output too when asked.
// The child is ended with SIGTERM when the test program dies, so that a crashed or timed-out test
// leaves no server behind holding its port and its output pipe.
pid_t spawn(std::string program, const std::vector<std::string>& arguments, int output, bool also_standard_output,
            unsigned descriptor_limit = 0) {
    // Everything that allocates is done before the fork; execv wants writable pointers, hence the
    // copies.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv{program.data()};
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start " + program);
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Had the parent died before prctl took effect, no signal would come; a changed parent id
        // reveals that.
        if (getppid() != parent) _exit(127);
        dup2(output, STDERR_FILENO);
        if (also_standard_output) dup2(output, STDOUT_FILENO);
        if (descriptor_limit > 0) {
            const rlimit limit{descriptor_limit, descriptor_limit};
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// The port of the server's "listening on http://127.0.0.1:PORT" line, or 0.
int listening_port(const std::string& line) {
    const std::string marker = "listening on http://127.0.0.1:";
    const auto found = line.find(marker);
    if (found == std::string::npos) return 0;
    // atoi stops at the first character that is no digit: ":40123 (at most" gives 40123.
    return std::atoi(line.c_str() + found + marker.size());
}

int wait_for_exit(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace

std::string ServerProcess::server_binary() { return CORVINA_SPEECH_SERVER_BINARY; }

std::string ServerProcess::scripted_server_binary() { return CORVINA_SCRIPTED_SPEECH_SERVER_BINARY; }

ServerProcess::ServerProcess(std::vector<std::string> arguments, std::string program, unsigned descriptor_limit) {
    // A client of this process writing to a connection the server has closed gets EPIPE, as in a
    // browser, instead of ending the whole test program.
    signal(SIGPIPE, SIG_IGN);
    arguments.insert(arguments.begin(), {"--port", "0"});
    // The classical engines unless a test asks for another: a test server must not download a model.
    if (std::find(arguments.begin(), arguments.end(), "--engine") == arguments.end())
        arguments.insert(arguments.end(), {"--engine", "classical"});
    Pipe log;
    m_pid = spawn(std::move(program), arguments, log.write, false, descriptor_limit);
    close(log.write);
    m_reader = std::thread([this, descriptor = log.read] { read_log(descriptor); });

    std::unique_lock lock(m_mutex);
    const bool started = m_changed.wait_for(lock, start_timeout, [&] {
        for (const auto& line : m_lines) {
            if (const int port = listening_port(line); port > 0) {
                m_port = port;
                return true;
            }
        }
        return m_closed;
    });
    lock.unlock();
    if (!started || m_port == 0) {
        stop();
        throw std::runtime_error("the speech server did not start");
    }
}

ServerProcess::~ServerProcess() { stop(); }

void ServerProcess::read_log(int descriptor) {
    std::string pending;
    char buffer[4096];
    ssize_t count;
    while ((count = read(descriptor, buffer, sizeof buffer)) > 0) {
        pending.append(buffer, std::size_t(count));
        std::lock_guard lock(m_mutex);
        // A read may end in mid-line: "ab\ncd" stores "ab" and keeps "cd" for the next read.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            m_lines.push_back(pending.substr(0, end));
        m_changed.notify_all();
    }
    close(descriptor);
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

std::vector<std::string> ServerProcess::log_lines() {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

bool ServerProcess::wait_for_log(const std::string& text, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    bool found = false;
    m_changed.wait_for(lock, timeout, [&] {
        for (const auto& line : m_lines) found = found || line.find(text) != std::string::npos;
        return found || m_closed;
    });
    return found;
}

int ServerProcess::stop() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        m_exit_status = wait_for_exit(m_pid);
        // Makes a second call, such as the destructor's, return the stored status without
        // signalling a process id that may be reused.
        m_pid = -1;
    }
    if (m_reader.joinable()) m_reader.join();
    return m_exit_status;
}

ProgramRun run_server_binary(const std::vector<std::string>& arguments) {
    Pipe output;
    const pid_t pid = spawn(ServerProcess::server_binary(), arguments, output.write, true);
    close(output.write);
    ProgramRun run;
    char buffer[4096];
    ssize_t count;
    while ((count = read(output.read, buffer, sizeof buffer)) > 0) run.output.append(buffer, std::size_t(count));
    close(output.read);
    // Waiting comes after reading to the end, as a child blocked on a full pipe would never exit.
    run.exit_status = wait_for_exit(pid);
    return run;
}

} // namespace corvina::speech::testing
