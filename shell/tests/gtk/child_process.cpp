/*
 * Starts programs for the tests, waits for them and ends them, and finds out about running
 * processes through Linux's /proc. A ChildProcess collects its child's exit status once and keeps
 * it; the destructor relies on that to know whether a process is left to end. The lookup functions
 * take a process that has vanished as one without data, since processes can end between two reads.
 * Temporary folders are removed along with the object that made them.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace corvina::testing {
namespace {

// Works on a copy, so the test's own environment stays as it is. The map makes a change replace
// the inherited entry instead of adding a second one of the same name.
std::vector<std::string> changed_environment(const EnvironmentChanges& changes) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        // Splits at the first "=", as a value may hold more of them: "A=b=c" gives A the value
        // "b=c".
        const auto equals = text.find('=');
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : changes) {
        // An empty string still sets the variable, to nothing; the absent value is what removes
        // it.
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
    return entries;
}

// The pointers lead into `texts`, which must outlive them and stay unchanged. The closing null
// marks the end of the list for posix_spawnp.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A child ended by SIGTERM (15) gives 143, as in a shell.
int exit_status(int wait_status) {
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const EnvironmentChanges& environment,
                           const std::filesystem::path& stderr_file, const std::filesystem::path& working_directory) {
    // Copied because posix_spawnp wants writable strings. `argv` must not be empty, as its first
    // entry names the program.
    std::vector<std::string> arguments = argv;
    std::vector<std::string> variables = changed_environment(environment);
    auto argument_pointers = c_strings(arguments);
    auto variable_pointers = c_strings(variables);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order added, so a relative `stderr_file` is resolved
    // before the change of folder, from the test's own directory.
    if (!stderr_file.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    if (!working_directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_directory.c_str());
    // The error comes back as the return value, so it is not read from errno.
    const int error = posix_spawnp(&m_pid, arguments.front().c_str(), &actions, nullptr, argument_pointers.data(),
                                   variable_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // A constructor that throws gets no destructor call, so no signal is sent for a process that
    // did not start.
    if (error != 0) throw std::runtime_error("cannot start " + arguments.front() + ": " + std::strerror(error));
}

ChildProcess::~ChildProcess() {
    // Once the status is collected, the system may give the same pid to another process, which a
    // signal would then hit.
    if (m_status) return;
    kill(m_pid, SIGTERM);
    if (!wait_for_exit(std::chrono::seconds(5))) {
        kill(m_pid, SIGKILL);
        // Waits again to collect the killed process, which would otherwise stay behind as a
        // zombie.
        wait_for_exit(std::chrono::seconds(5));
    }
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A child can be collected once, so later calls answer from the stored status. The child is
    // looked at before the clock, so even a timeout of 0 checks once.
    while (!m_status) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = exit_status(status);
        } else if (std::chrono::steady_clock::now() >= deadline) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return m_status;
}

pid_t parent_of(pid_t pid) {
    // The fourth field of /proc/PID/stat; the second (the name in parentheses) may hold blanks.
    const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
    // Searches from the end because the name may itself hold a ")": in "42 (a) b) S 7" the rest is
    // " S 7", so the state is S and the parent 7.
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) return 0;
    std::istringstream fields(stat.substr(name_end + 1));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    return parent;
}

std::string command_name(pid_t pid) {
    std::string command;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), command);
    return command;
}

std::optional<pid_t> descendant_named(pid_t ancestor, std::string_view name) {
    const auto descends = [ancestor](pid_t pid) {
        // Climbs from parent to parent until the ancestor turns up, or stops at 1 (the first
        // process) or 0 (unreadable). The climb starts above `pid`, so a process does not count as
        // its own descendant.
        for (pid_t parent = parent_of(pid); parent > 1; parent = parent_of(parent)) {
            if (parent == ancestor) return true;
        }
        return false;
    };
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string number = entry.path().filename();
        // Processes are the entries with all-digit names; others, such as "self", are skipped.
        if (number.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(number);
        // The name takes one read and the climb one per generation, so the name is tested first.
        if (command_name(pid).starts_with(name) && descends(pid)) return pid;
    }
    return std::nullopt;
}

std::optional<std::string> environment_value(pid_t pid, std::string_view name) {
    // /proc/PID/environ: NAME=VALUE entries, each ended by a NUL.
    std::istringstream entries(read_text("/proc/" + std::to_string(pid) + "/environ"));
    // With the "=" included, looking for HOME does not stop at HOME_DIR=.
    const std::string prefix = std::string(name) + "=";
    for (std::string entry; std::getline(entries, entry, '\0');) {
        if (entry.starts_with(prefix)) return entry.substr(prefix.size());
    }
    return std::nullopt;
}

TemporaryDirectory::TemporaryDirectory(const std::filesystem::path& parent) {
    std::string pattern = (parent / "corvina-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
    m_path = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // Passing an error code keeps remove_all from reporting failure by exception, which would end
    // the program if it left a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string read_text(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    // Copies until the stream ends instead of asking for the size, which /proc files report as 0.
    // A file that cannot be opened gives an empty text.
    text << stream.rdbuf();
    return text.str();
}

void write_text(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace corvina::testing
