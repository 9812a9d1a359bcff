#include "wkg_sandbox.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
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

// Runs bubblewrap once as WebKit runs it for a web process: the same namespaces (bubblewrap adds a user
// namespace of its own accord where the user needs one), the same /proc and /dev, and the same layout around
// this user's runtime folder.
NamespaceProbe probe_namespaces() {
    const std::string runtime_directory = g_get_user_runtime_dir();
    std::vector<std::string> command = sandbox_probe_command(runtime_directory);
    std::vector<gchar*> argv;
    for (auto& argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);
    gchar* error_output = nullptr;
    gint wait_status = 0;
    const bool spawned = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr,
                                      nullptr, &error_output, &wait_status, nullptr);
    const GCharPtr owned_output(error_output);
    NamespaceProbe probe{
        .succeeded = spawned && g_spawn_check_wait_status(wait_status, nullptr),
        .error_output = owned_output ? owned_output.get() : "",
        .run_as_root = geteuid() == 0,
        .unprivileged_userns_clone = std::nullopt,
        .max_user_namespaces = std::nullopt,
        .apparmor_restricts_unprivileged_userns = std::nullopt,
        .runtime_directory = runtime_directory,
    };
    if (!probe.succeeded) {
        probe.unprivileged_userns_clone = kernel_setting("/proc/sys/kernel/unprivileged_userns_clone");
        probe.max_user_namespaces = kernel_setting("/proc/sys/user/max_user_namespaces");
        probe.apparmor_restricts_unprivileged_userns =
            kernel_setting("/proc/sys/kernel/apparmor_restrict_unprivileged_userns");
    }
    return probe;
}

std::optional<std::string> sandbox_obstacle() {
    if (auto missing = missing_sandbox_part(installed_parts())) return missing;
    const NamespaceProbe probe = probe_namespaces();
    if (!probe.succeeded) return namespace_failure_cause(probe);
    return std::nullopt;
}

} // namespace

std::optional<std::string> confine_web_processes(WebKitWebContext* context) {
    auto obstacle = sandbox_obstacle();
    if (obstacle) return unconfined_page_notice(*obstacle);
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    return std::nullopt;
}

} // namespace corvina::gtk
