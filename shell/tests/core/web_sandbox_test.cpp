/*
 * Checks the texts that explain why the web sandbox cannot start. One table covers parts that are
 * missing or switched off, the other a failed attempt to create namespaces, judged by the kernel
 * settings and bubblewrap's error output. Each table row becomes a test of its own that passes a
 * plain struct to one function, so nothing here depends on the machine's own settings. A last test
 * covers the notice that puts such a cause into a sentence for the user.
 */
#include "core/web_sandbox.hpp"

#include <gtest/gtest.h>

#include <string>

namespace corvina {
namespace {

struct PartsCase {
    const char* name;
    // As the cases use them, the three flags say that the environment switches the sandbox off,
    // that bubblewrap is installed and that xdg-dbus-proxy is installed.
    SandboxParts parts;
    // Empty when nothing stands in the way.
    std::optional<std::string> cause;
};

class MissingSandboxPart : public ::testing::TestWithParam<PartsCase> {};

TEST_P(MissingSandboxPart, NamesTheFirstThatKeepsTheSandboxFromStarting) {
    EXPECT_EQ(missing_sandbox_part(GetParam().parts), GetParam().cause);
}

// Only one cause is reported even when several apply: with all three flags false both programs are
// missing, and the answer names bubblewrap. The last argument supplies the test names, which must
// be unique and made of letters, digits or underscores.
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
    // After the error output comes whether the probe ran as root, then the values of
    // unprivileged_userns_clone, max_user_namespaces and apparmor_restrict_unprivileged_userns;
    // nullopt stands for a setting without a value.
    NamespaceProbe probe;
    std::string cause;
};

class NamespaceFailure : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(NamespaceFailure, NamesTheSettingThatForbidsUserNamespacesElseBubblewrapsError) {
    EXPECT_EQ(namespace_failure_cause(GetParam().probe), GetParam().cause);
}

// This text blames the clone setting, but two cases pair it with a limit of 0 and a clone setting
// that is 1 or absent. They expect the limit to be named, so the answer must rest on the values
// and not on the text's guess.
constexpr const char* userns_error =
    "bwrap: No permissions to creating new namespace, likely because the kernel does not allow non-privileged "
    "user namespaces.\nOn e.g. debian this can be enabled with 'sysctl kernel.unprivileged_userns_clone=1'.\n";

// Where no setting explains the failure, bubblewrap's message is quoted without its "bwrap: "
// prefix and final newline. The failure to make / a slave mount is reworded instead, and empty
// output leaves the sentence without a colon and quote.
INSTANTIATE_TEST_SUITE_P(
    Probes, NamespaceFailure,
    ::testing::Values(
        ProbeCase{"UnprivilegedCloneOff", {false, userns_error, false, 0, 96349, std::nullopt},
                  "this system forbids users to create user namespaces (kernel.unprivileged_userns_clone = 0)"},
        ProbeCase{"NoUserNamespacesAllowed", {false, userns_error, false, 1, 0, std::nullopt},
                  "this system allows no user namespaces (user.max_user_namespaces = 0)"},
        ProbeCase{"NoUserNamespacesAllowedWithoutTheDebianSetting", {false, userns_error, false, std::nullopt, 0, 0},
                  "this system allows no user namespaces (user.max_user_namespaces = 0)"},
        ProbeCase{"AppArmorRestricts", {false, "bwrap: setting up uid map: Permission denied\n", false, std::nullopt,
                                        96349, 1},
                  "AppArmor forbids unprivileged user namespaces (kernel.apparmor_restrict_unprivileged_userns = 1)"},
        // Root creates the namespaces without a user namespace: the settings explain nothing then.
        ProbeCase{"RootInARestrictedContainer",
                  {false, "bwrap: Creating new namespace failed: Operation not permitted\n", true, 0, 0, 1},
                  "bubblewrap cannot create the sandbox's namespaces: Creating new namespace failed: "
                  "Operation not permitted"},
        ProbeCase{"SettingsAllowIt", {false, "bwrap: Can't mount proc on /newroot/proc: Operation not permitted\n",
                                      false, 1, 96349, 0},
                  "bubblewrap cannot create the sandbox's namespaces: Can't mount proc on /newroot/proc: "
                  "Operation not permitted"},
        ProbeCase{"ChrootIntoAPlainFolder",
                  {false, "bwrap: Failed to make / slave: Invalid argument\n", true, std::nullopt, 96349, std::nullopt},
                  "the root folder is not a mount point (a chroot into a plain folder), so bubblewrap cannot set up "
                  "the sandbox's mounts"},
        ProbeCase{"NoErrorOutput", {false, "", false, std::nullopt, std::nullopt, std::nullopt},
                  "bubblewrap cannot create the sandbox's namespaces"}),
    [](const ::testing::TestParamInfo<ProbeCase>& probe_case) { return std::string(probe_case.param.name); });

TEST(UnconfinedPageNotice, SaysThePageRunsUnconfinedAndWhy) {
    // The notice adds the closing full stop, which is why the causes above end without one.
    EXPECT_EQ(unconfined_page_notice("bubblewrap is not installed (/usr/bin/bwrap is missing)"),
              "The page runs without its sandbox and can reach all your files: bubblewrap is not installed "
              "(/usr/bin/bwrap is missing).");
}

} // namespace
} // namespace corvina
