#include "wkg_sandbox.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/web_sandbox.hpp"
#include "glib_handles.hpp"

namespace corvina::gtk {
namespace {

bool is_executable(std::string_view path) { return access(std::string(path).c_str(), X_OK) == 0; }

// WebKit runs its web processes unconfined when the variable is set to anything but "0" (measured on 2.50).
bool disabled_by_environment() {
    const char* value = std::getenv(std::string(sandbox_disabled_variable).c_str());
    return value && std::string_view(value) != "0";
}

SandboxParts installed_parts() {
    return {
        .disabled_by_environment = disabled_by_environment(),
        .bubblewrap_installed = is_executable(bubblewrap_path),
        .dbus_proxy_installed = is_executable(dbus_proxy_path),
    };
}

// A number the kernel shows under /proc/sys, where it has that setting.
std::optional<long> kernel_setting(const char* file) {
    gchar* text = nullptr;
    if (!g_file_get_contents(file, &text, nullptr, nullptr)) return std::nullopt;
    const GCharPtr owned(text);
    char* end = nullptr;
    const long value = std::strtol(owned.get(), &end, 10);
    if (end == owned.get()) return std::nullopt;
    return value;
}

// Everything a pipe's writer sends until it closes its end (bubblewrap says a line or two at most).
std::string read_to_end(int descriptor) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            return text;
        }
    }
}

// Whether the child ended with status 0, once it has ended.
bool ended_successfully(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return g_spawn_check_wait_status(status, nullptr);
}

} // namespace

// One run of bubblewrap as WebKit runs it for a web process: the same namespaces (bubblewrap adds a user
// namespace of its own accord where the user needs one), the same /proc and /dev, and the same layout around
// this user's runtime folder. It is waited for once: when its verdict is asked for, or else when it is dropped.
class SandboxCheck::Try {
public:
    Try() : m_runtime_directory(g_get_user_runtime_dir()) {
        std::vector<std::string> command = sandbox_probe_command(m_runtime_directory);
        std::vector<gchar*> argv;
        for (auto& argument : command) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const auto flags = static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL);
        m_running = g_spawn_async_with_pipes(nullptr, argv.data(), nullptr, flags, nullptr, nullptr, &m_child,
                                             nullptr, nullptr, &m_error_output, nullptr);
    }
    ~Try() {
        if (!m_running) return;
        close(m_error_output);  // a child still writing then stops at once instead of filling the pipe
        ended_successfully(m_child);
    }
    Try(const Try&) = delete;
    Try& operator=(const Try&) = delete;

    // The try's outcome, waited for on the first call.
    const NamespaceProbe& wait() {
        if (!m_outcome) m_outcome = end();
        return *m_outcome;
    }

private:
    NamespaceProbe end() {
        NamespaceProbe probe{
            .succeeded = false,
            .error_output = {},
            .run_as_root = geteuid() == 0,
            .unprivileged_userns_clone = std::nullopt,
            .max_user_namespaces = std::nullopt,
            .apparmor_restricts_unprivileged_userns = std::nullopt,
            .runtime_directory = m_runtime_directory,
        };
        if (m_running) {
            m_running = false;
            probe.error_output = read_to_end(m_error_output);
            close(m_error_output);
            probe.succeeded = ended_successfully(m_child);
        }
        if (!probe.succeeded) {
            probe.unprivileged_userns_clone = kernel_setting("/proc/sys/kernel/unprivileged_userns_clone");
            probe.max_user_namespaces = kernel_setting("/proc/sys/user/max_user_namespaces");
            probe.apparmor_restricts_unprivileged_userns =
                kernel_setting("/proc/sys/kernel/apparmor_restrict_unprivileged_userns");
        }
        return probe;
    }

    std::string m_runtime_directory;
    bool m_running = false;  // spawned and not yet waited for
    GPid m_child = 0;
    gint m_error_output = -1;
    std::optional<NamespaceProbe> m_outcome;
};

SandboxCheck::SandboxCheck(std::optional<std::string> missing_part, std::unique_ptr<Try> running)
    : m_missing_part(std::move(missing_part)), m_try(std::move(running)) {}
SandboxCheck::SandboxCheck(SandboxCheck&&) noexcept = default;
SandboxCheck& SandboxCheck::operator=(SandboxCheck&&) noexcept = default;
SandboxCheck::~SandboxCheck() = default;

SandboxCheck SandboxCheck::start() {
    auto missing = missing_sandbox_part(installed_parts());
    if (missing) return SandboxCheck(std::move(missing), nullptr);
    return SandboxCheck(std::nullopt, std::make_unique<Try>());
}

std::optional<std::string> SandboxCheck::obstacle() {
    if (m_missing_part) return m_missing_part;
    const NamespaceProbe& probe = m_try->wait();
    if (!probe.succeeded) return namespace_failure_cause(probe);
    return std::nullopt;
}

std::optional<std::string> SandboxCheck::confine_web_processes(WebKitWebContext* context) {
    auto cause = obstacle();
    if (cause) return unconfined_page_notice(*cause);
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    return std::nullopt;
}

} // namespace corvina::gtk
