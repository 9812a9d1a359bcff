#include "engines/neural/tool_process.hpp"

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvina::speech {
namespace {

constexpr std::size_t kept_error_output = 2000;

// A pipe whose ends close with it; both ends close on exec.
struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return false;
        read = ends[0];
        write = ends[1];
        return true;
    }
    void close_read() { read = close_end(read); }
    void close_write() { write = close_end(write); }
    ~Pipe() {
        close_read();
        close_write();
    }

private:
    static int close_end(int end) {
        if (end >= 0) ::close(end);
        return -1;
    }
};

// In the child, between fork and exec: only async-signal-safe calls. An exec that fails writes its errno
// to `status` for the parent.
[[noreturn]] void become(const std::vector<char*>& argv, int output, int errors, int status) {
    prctl(PR_SET_PDEATHSIG, SIGTERM); // the tool ends with the thread that waits for it
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing < 0 || dup2(nothing, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
        dup2(errors, STDERR_FILENO) < 0) {
        const int error = errno;
        [[maybe_unused]] const auto written = ::write(status, &error, sizeof error);
        _exit(127);
    }
    // The server's sockets and files stay with the server: whatever else is open closes on exec.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr); // the server blocks SIGTERM in its threads; the tool must not
    execv(argv[0], argv.data());
    const int error = errno;
    [[maybe_unused]] const auto written = ::write(status, &error, sizeof error);
    _exit(127);
}

// Reads standard output and error until both close: lines of the first go to `on_line`, the end of the
// second is kept.
void read_until_closed(int output, int errors, const ToolProcess::LineSink& on_line, std::string& error_output) {
    std::string line;
    std::array<pollfd, 2> ends{pollfd{output, POLLIN, 0}, pollfd{errors, POLLIN, 0}};
    std::array<char, 4096> buffer;
    int open_ends = 2;
    while (open_ends > 0) {
        if (poll(ends.data(), ends.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (pollfd& end : ends) {
            if (end.fd < 0 || end.revents == 0) continue;
            const ssize_t got = ::read(end.fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                end.fd = -1;
                --open_ends;
                continue;
            }
            const std::string_view text(buffer.data(), std::size_t(got));
            if (end.fd == errors) {
                error_output.append(text);
                if (error_output.size() > 2 * kept_error_output) error_output.erase(0, error_output.size() - kept_error_output);
                continue;
            }
            for (const char c : text) {
                if (c != '\n') {
                    line += c;
                    continue;
                }
                on_line(line);
                line.clear();
            }
        }
    }
    if (!line.empty()) on_line(line);
    if (error_output.size() > kept_error_output) error_output.erase(0, error_output.size() - kept_error_output);
}

} // namespace

ToolOutcome ToolProcess::run(const std::vector<std::string>& command, const LineSink& on_line) {
    ToolOutcome outcome;
    if (command.empty()) {
        outcome.failure = "no program was given";
        return outcome;
    }
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    Pipe output, errors, status;
    if (!output.open() || !errors.open() || !status.open()) {
        outcome.failure = std::string("cannot make a pipe: ") + std::strerror(errno);
        return outcome;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped) {
            outcome.failure = "stopped before it started";
            return outcome;
        }
        m_child = fork();
        if (m_child == 0) become(argv, output.write, errors.write, status.write);
        if (m_child < 0) {
            outcome.failure = std::string("cannot start it: ") + std::strerror(errno);
            return outcome;
        }
    }
    output.close_write();
    errors.close_write();
    status.close_write();
    int exec_error = 0;
    ssize_t got = 0;
    do {
        got = ::read(status.read, &exec_error, sizeof exec_error);
    } while (got < 0 && errno == EINTR);
    outcome.started = got == 0; // the pipe closed on a successful exec

    if (outcome.started) read_until_closed(output.read, errors.read, on_line, outcome.error_output);
    // The child is forgotten before it is reaped, so that stop() never signals a process that took its number.
    const pid_t child = m_child;
    siginfo_t ended{};
    while (waitid(P_PID, id_t(child), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard lock(m_mutex);
        m_child = -1;
    }
    int wait_status = 0;
    pid_t waited = -1;
    do {
        waited = waitpid(child, &wait_status, 0);
    } while (waited < 0 && errno == EINTR);
    if (!outcome.started) {
        outcome.failure = std::string("cannot run ") + command.front() + ": " + std::strerror(exec_error);
    } else if (waited > 0 && WIFEXITED(wait_status)) {
        outcome.exit_status = WEXITSTATUS(wait_status);
    } else if (waited > 0 && WIFSIGNALED(wait_status)) {
        outcome.failure = std::string("ended by signal ") + std::to_string(WTERMSIG(wait_status)) + " (" +
                          strsignal(WTERMSIG(wait_status)) + ")";
    }
    return outcome;
}

void ToolProcess::stop() {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    if (m_child > 0) kill(m_child, SIGTERM);
}

} // namespace corvina::speech
