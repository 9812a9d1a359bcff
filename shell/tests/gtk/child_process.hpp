#pragma once
// A program the test starts, with the environment the test chooses, ended at the latest when the test ends.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvina::testing {

// Variables to set (a value) or remove (nothing) in the test's own environment.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

class ChildProcess {
public:
    // Starts `argv` with the changed environment; standard error goes to `stderr_file` when one is given, and
    // the program starts in `working_directory` when one is given (else in the test's own).
    ChildProcess(const std::vector<std::string>& argv, const EnvironmentChanges& environment,
                 const std::filesystem::path& stderr_file = {}, const std::filesystem::path& working_directory = {});
    ~ChildProcess();  // SIGTERM, then SIGKILL if it does not end
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // The exit status once the process has ended within `timeout` (128 + N after signal N), else nothing.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// The parent process of `pid`, or 0 when it cannot be read.
pid_t parent_of(pid_t pid);

// A running process below `ancestor` (its child, or a child's child: a sandboxed web process runs under
// bubblewrap's own processes) whose command name starts with `name` (the kernel keeps 15 characters of it).
std::optional<pid_t> descendant_named(pid_t ancestor, std::string_view name);

// The command name of `pid`, empty once it has ended.
std::string command_name(pid_t pid);

// The value of the variable `name` in the environment `pid` was started with, if it has one.
std::optional<std::string> environment_value(pid_t pid, std::string_view name);

// A fresh directory that is removed with everything in it when the value dies.
class TemporaryDirectory {
public:
    // A new empty folder in `parent`, the system's folder for temporary files unless given.
    explicit TemporaryDirectory(const std::filesystem::path& parent = std::filesystem::temp_directory_path());
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::string read_text(const std::filesystem::path& file);
void write_text(const std::filesystem::path& file, const std::string& text);

} // namespace corvina::testing
