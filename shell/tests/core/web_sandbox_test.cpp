/*
 * Feeds hand-written facts about a system to the functions that explain why the web sandbox cannot
 * start, and compares the sentences they answer. The facts are plain values in tables, so a case
 * can describe a root user or a locked-down kernel without the test running on one. Each table row
 * becomes a test of its own, named by the row. The remaining tests check the order of steps in the
 * probe command and the wording of the notice.
 */
#include "core/web_sandbox.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvina {
namespace {

// The fields are filled by position in the table below. The name becomes part of the test's name,
// so it must be unique in its table and hold no blanks or punctuation; an empty cause means
// nothing stands in the way.
struct PartsCase {
    const char* name;
    SandboxParts parts;
    std::optional<std::string> cause;
};

class MissingSandboxPart : public ::testing::TestWithParam<PartsCase> {};

TEST_P(MissingSandboxPart, NamesTheFirstThatKeepsTheSandboxFromStarting) {
    EXPECT_EQ(missing_sandbox_part(GetParam().parts), GetParam().cause);
}

// As the rows show, the three flags are: switched off by the environment, bubblewrap present,
// proxy present. That is why the good case begins with false. With both programs absent the answer
// names bubblewrap alone, so it is looked at before the proxy.
INSTANTIATE_TEST_SUITE_P(
    Parts, MissingSandboxPart,
    ::testing::Values(
        PartsCase{"AllInPlace", {false, true, true}, std::nullopt},
        PartsCase{"DisabledByTheEnvironment", {true, true, true},
                  "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set in its environment"},
        PartsCase{"NoBubblewrap", {false, false, true}, "bubblewrap is not installed (/usr/bin/bwrap is missing)"},
        PartsCase{"NoProxy", {false, true, false},
                  "xdg-dbus-proxy is not installed (/usr/bin/xdg-dbus-proxy is missing)"},
        PartsCase{"NothingInstalled", {false, false, false},
                  "bubblewrap is not installed (/usr/bin/bwrap is missing)"}),
    [](const ::testing::TestParamInfo<PartsCase>& parts_case) { return std::string(parts_case.param.name); });

struct ProbeCase {
    const char* name;
    // By position in the rows: the outcome, bubblewrap's error output, whether the user is root,
    // then kernel.unprivileged_userns_clone, user.max_user_namespaces and
    // kernel.apparmor_restrict_unprivileged_userns, and last the runtime folder. A setting the
    // system does not have is nullopt, which is not the same as 0.
    NamespaceProbe probe;
    std::string cause;
};

class NamespaceFailure : public ::testing::TestWithParam<ProbeCase> {};

// When bubblewrap's own words are passed on, the expected text lacks their "bwrap: " prefix and
// final newline: "bwrap: Can't mount proc ...\n" ends up as ": Can't mount proc ..." after the
// general sentence.
TEST_P(NamespaceFailure, NamesTheSettingThatForbidsUserNamespacesElseBubblewrapsError) {
    EXPECT_EQ(namespace_failure_cause(GetParam().probe), GetParam().cause);
}

// Shared by several rows with different causes. Its hint names the clone setting, yet where that
// is 1 or absent and the namespace limit is 0, the limit must be blamed: the settings decide, not
// the hint.
constexpr const char* userns_error =
    "bwrap: No permissions to creating new namespace, likely because the kernel does not allow non-privileged "
    "user namespaces.\nOn e.g. debian this can be enabled with 'sysctl kernel.unprivileged_userns_clone=1'.\n";

// The root row sets all three settings to forbidding values and still expects bubblewrap's error,
// so the root flag has to be weighed before them. The last row has neither settings nor output,
// and its sentence must end without a dangling colon.
INSTANTIATE_TEST_SUITE_P(
    Probes, NamespaceFailure,
    ::testing::Values(
        ProbeCase{"UnprivilegedCloneOff", {false, userns_error, false, 0, 96349, std::nullopt, "/run/user/1000"},
                  "this system forbids users to create user namespaces (kernel.unprivileged_userns_clone = 0)"},
        ProbeCase{"NoUserNamespacesAllowed", {false, userns_error, false, 1, 0, std::nullopt, "/run/user/1000"},
                  "this system allows no user namespaces (user.max_user_namespaces = 0)"},
        ProbeCase{"NoUserNamespacesAllowedWithoutTheDebianSetting", {false, userns_error, false, std::nullopt, 0, 0, "/run/user/1000"},
                  "this system allows no user namespaces (user.max_user_namespaces = 0)"},
        ProbeCase{"AppArmorRestricts", {false, "bwrap: setting up uid map: Permission denied\n", false, std::nullopt,
                                        96349, 1, "/run/user/1000"},
                  "AppArmor forbids unprivileged user namespaces (kernel.apparmor_restrict_unprivileged_userns = 1)"},
        // Root creates the namespaces without a user namespace: the settings explain nothing then.
        ProbeCase{"RootInARestrictedContainer",
                  {false, "bwrap: Creating new namespace failed: Operation not permitted\n", true, 0, 0, 1, "/run/user/1000"},
                  "bubblewrap cannot create the sandbox's namespaces: Creating new namespace failed: "
                  "Operation not permitted"},
        ProbeCase{"SettingsAllowIt", {false, "bwrap: Can't mount proc on /newroot/proc: Operation not permitted\n",
                                      false, 1, 96349, 0, "/run/user/1000"},
                  "bubblewrap cannot create the sandbox's namespaces: Can't mount proc on /newroot/proc: "
                  "Operation not permitted"},
        ProbeCase{"ChrootIntoAPlainFolder",
                  {false, "bwrap: Failed to make / slave: Invalid argument\n", true, std::nullopt, 96349, std::nullopt, "/run/user/1000"},
                  "the root folder is not a mount point (a chroot into a plain folder), so bubblewrap cannot set up "
                  "the sandbox's mounts"},
        // The runtime folder lies in /var/tmp, which the sandbox makes a link of its own.
        ProbeCase{"RuntimeFolderWhereTheSandboxPutsItsOwn",
                  {false, "bwrap: Can't make symlink at /var/tmp: File exists\n", false, 1, 96349, 0, "/var/tmp/h/run"},
                  "bubblewrap cannot lay out the sandbox around the runtime folder /var/tmp/h/run (XDG_RUNTIME_DIR, "
                  "or a home folder that holds it, lies where the sandbox puts a folder of its own): Can't make "
                  "symlink at /var/tmp: File exists"},
        ProbeCase{"NoErrorOutput", {false, "", false, std::nullopt, std::nullopt, std::nullopt, "/run/user/1000"},
                  "bubblewrap cannot create the sandbox's namespaces"}),
    [](const ::testing::TestParamInfo<ProbeCase>& probe_case) { return std::string(probe_case.param.name); });

// Bubblewrap carries out its steps in the order given. A runtime folder below /var/tmp, made
// first, leaves a real folder where the link should go, and the probe then fails with the "File
// exists" error that the table above explains.
TEST(SandboxProbeCommand, LaysOutTheRuntimeFolderBeforeTheSandboxsOwnLinks) {
    const auto command = sandbox_probe_command("/var/tmp/home/runtime");
    // front() and back() are undefined on an empty vector, so the test has to stop here in that
    // case.
    ASSERT_FALSE(command.empty());
    EXPECT_EQ(command.front(), "/usr/bin/bwrap");
    EXPECT_EQ(command.back(), "/usr/bin/true");
    // Where a step of the command begins; every step asked for must be there.
    const auto at = [&](std::vector<std::string> step) {
        // Searches for the whole step as neighbouring arguments, so an option followed by another
        // value does not count.
        const auto found = std::search(command.begin(), command.end(), step.begin(), step.end());
        // EXPECT and not ASSERT, because an ASSERT returns without a value and this lambda answers
        // a position. A missing step yields the command's length, but the failure is already
        // recorded.
        EXPECT_NE(found, command.end()) << "missing: " << step.front() << " " << step.back();
        return found - command.begin();
    };
    const auto runtime = at({"--dir", "/var/tmp/home/runtime"});
    // The temporary file system comes before the runtime folder, because mounting it later would
    // hide a runtime folder made below /tmp.
    EXPECT_LT(at({"--tmpfs", "/tmp"}), runtime);
    EXPECT_GT(at({"--symlink", "../tmp", "/var/tmp"}), runtime);
    EXPECT_GT(at({"--symlink", "../run", "/var/run"}), runtime);
}

TEST(UnconfinedPageNotice, SaysThePageRunsUnconfinedAndWhy) {
    // The cause is worded as missing_sandbox_part answers it, without a full stop; the notice adds
    // that itself.
    EXPECT_EQ(unconfined_page_notice("bubblewrap is not installed (/usr/bin/bwrap is missing)"),
              "The page runs without its sandbox and can reach all your files: bubblewrap is not installed "
              "(/usr/bin/bwrap is missing).");
}

} // namespace
} // namespace corvina
