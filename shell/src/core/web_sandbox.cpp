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

// bubblewrap's errors when a place it makes inside the sandbox collides with one made before it.
bool is_layout_error(std::string_view line) {
    for (const std::string_view start : {"Can't make symlink", "Can't mkdir", "Can't create file", "Can't create dir"}) {
        if (line.starts_with(start)) return true;
    }
    return false;
}

} // namespace

std::vector<std::string> sandbox_probe_command(std::string_view runtime_directory) {
    const std::string runtime(runtime_directory);
    // WebKit's own steps, in its order (measured on WebKitGTK 2.50 and 2.54): an empty root with the system's
    // programs bound in after the sandbox's own places, so nothing of the outer root is in their way.
    return {std::string(bubblewrap_path), "--unshare-pid", "--unshare-net", "--unshare-uts", "--die-with-parent",
            "--ro-bind", "/etc", "/etc", "--dev", "/dev", "--proc", "/proc", "--tmpfs", "/tmp",
            "--dir", runtime, "--symlink", "../run", "/var/run", "--symlink", "../tmp", "/var/tmp",
            "--ro-bind", "/usr", "/usr", "--ro-bind-try", "/lib", "/lib", "--ro-bind-try", "/lib64", "/lib64",
            "/usr/bin/true"};
}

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
    if (is_layout_error(line)) {
        return "bubblewrap cannot lay out the sandbox around the runtime folder " + probe.runtime_directory +
               " (XDG_RUNTIME_DIR, or a home folder that holds it, lies where the sandbox puts a folder of its own): " + line;
    }
    if (line.empty()) return "bubblewrap cannot create the sandbox's namespaces";
    return "bubblewrap cannot create the sandbox's namespaces: " + line;
}

std::string unconfined_page_notice(std::string_view cause) {
    return "The page runs without its sandbox and can reach all your files: " + std::string(cause) + ".";
}

} // namespace corvina
