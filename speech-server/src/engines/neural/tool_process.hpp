#pragma once
// A helper program run as a child process from an argument vector (never through a shell), its standard
// output read line by line as it comes. The model preparation runs the model tool this way.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace corvina::speech {

struct ToolOutcome {
    bool started = false;
    int exit_status = -1;     // -1 when it ended by a signal
    std::string failure;      // why it did not start, or which signal ended it
    std::string error_output; // the end of what it wrote to standard error, for the reason it failed
};

class ToolProcess {
public:
    using LineSink = std::function<void(std::string_view line)>;

    ToolProcess() = default;
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // Runs `command` (its first word a path to the program) until it ends; each line of its standard output
    // goes to `on_line` on this thread. Its standard input is empty.
    ToolOutcome run(const std::vector<std::string>& command, const LineSink& on_line);

    // From any thread: ends the running program (SIGTERM), or the next one before it starts.
    void stop();

private:
    std::mutex m_mutex;
    pid_t m_child = -1;
    bool m_stopped = false;
};

} // namespace corvina::speech
