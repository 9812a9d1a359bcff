#pragma once
// Whether the page's web process can run in WebKit's bubblewrap sandbox on this system and, when it cannot,
// the cause in words for the user. The facts are gathered by the platform backend; the decisions and the
// texts live here.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvina {

// Where WebKitGTK runs its sandbox's helpers from: absolute paths fixed when WebKit was built, not looked up
// on PATH. A missing helper makes WebKit abort the whole program when it starts a web process.
inline constexpr std::string_view bubblewrap_path = "/usr/bin/bwrap";
inline constexpr std::string_view dbus_proxy_path = "/usr/bin/xdg-dbus-proxy";
// Set to anything but "0", it makes WebKit start web processes unconfined whatever the application asks.
inline constexpr std::string_view sandbox_disabled_variable = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";

// What must be in place before the sandbox is tried at all.
struct SandboxParts {
    bool disabled_by_environment = false;
    bool bubblewrap_installed = true;
    bool dbus_proxy_installed = true;
};

// The command that tries the sandbox as WebKit sets it up for a web process: its namespaces, and the places it
// lays out itself around the user's runtime folder (an empty /tmp, /var/run and /var/tmp as links into /run and
// /tmp), made before the folder is bound in. A runtime folder (or a home that holds it) that lies where the
// sandbox puts one of its own places cannot be laid out, and WebKit would then end the whole program.
std::vector<std::string> sandbox_probe_command(std::string_view runtime_directory);

// The outcome of running the probe command, and the system settings that forbid creating user namespaces
// (absent where the kernel has no such setting).
struct NamespaceProbe {
    bool succeeded = true;
    std::string error_output;  // bubblewrap's standard error
    bool run_as_root = false;  // root needs no user namespace of its own
    std::optional<long> unprivileged_userns_clone;              // kernel.unprivileged_userns_clone
    std::optional<long> max_user_namespaces;                    // user.max_user_namespaces
    std::optional<long> apparmor_restricts_unprivileged_userns; // kernel.apparmor_restrict_unprivileged_userns
    std::string runtime_directory;  // the one the probe laid out
};

// The cause that keeps the sandbox from starting, if one of its parts is missing or disabled.
std::optional<std::string> missing_sandbox_part(const SandboxParts& parts);

// The cause of a failed probe, naming the system setting that forbids user namespaces where one does, or the
// runtime folder that the sandbox cannot lay out, else bubblewrap's own first line of error.
std::string namespace_failure_cause(const NamespaceProbe& probe);

// What the user reads when the page runs unconfined because of `cause`.
std::string unconfined_page_notice(std::string_view cause);

} // namespace corvina
