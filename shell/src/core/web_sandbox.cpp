#include "web_sandbox.hpp"

namespace corvina {
namespace {

// bubblewrap's first line of error without its "bwrap: " prefix, or nothing when it printed none.
std::string first_error_line(std::string_view output) {
    output = output.substr(0, output.find('\n'));
    constexpr std::string_view prefix = "bwrap: ";
    if (output.starts_with(prefix)) output.remove_prefix(prefix.size());
    return std::string(output);
}

} // namespace

std::optional<std::string> missing_sandbox_part(const SandboxParts& parts) {
    if (parts.disabled_by_environment) return std::string(sandbox_disabled_variable) + " is set in its environment";
    if (!parts.bubblewrap_installed) {
        return "bubblewrap is not installed (" + std::string(bubblewrap_path) + " is missing)";
    }
    if (!parts.dbus_proxy_installed) {
        return "xdg-dbus-proxy is not installed (" + std::string(dbus_proxy_path) + " is missing)";
    }
    return std::nullopt;
}

std::string namespace_failure_cause(const NamespaceProbe& probe) {
    // A setting only explains the failure for users who need a user namespace to sandbox at all.
    if (!probe.run_as_root) {
        if (probe.unprivileged_userns_clone == 0L) {
            return "this system forbids users to create user namespaces (kernel.unprivileged_userns_clone = 0)";
        }
        if (probe.max_user_namespaces == 0L) {
            return "this system allows no user namespaces (user.max_user_namespaces = 0)";
        }
        if (probe.apparmor_restricts_unprivileged_userns == 1L) {
            return "AppArmor forbids unprivileged user namespaces (kernel.apparmor_restrict_unprivileged_userns = 1)";
        }
    }
    // bubblewrap makes the root folder's mount a slave of the outer one; a chroot into a folder that is not a
    // mount point has none.
    if (probe.error_output.find("Failed to make / slave") != std::string::npos) {
        return "the root folder is not a mount point (a chroot into a plain folder), so bubblewrap cannot "
               "set up the sandbox's mounts";
    }
    const std::string line = first_error_line(probe.error_output);
    if (line.empty()) return "bubblewrap cannot create the sandbox's namespaces";
    return "bubblewrap cannot create the sandbox's namespaces: " + line;
}

std::string unconfined_page_notice(std::string_view cause) {
    return "The page runs without its sandbox and can reach all your files: " + std::string(cause) + ".";
}

} // namespace corvina
