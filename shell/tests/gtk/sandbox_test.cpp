// The page's web process runs in WebKit's bubblewrap sandbox: under bubblewrap, in a mount namespace of its own,
// where the user's home folder is out of sight. Where the sandbox cannot start, the window says so and why.
// The shipped executable; its web process is looked at from outside, through /proc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "application_under_test.hpp"
#include "virtual_display.hpp"
#include "wait_until.hpp"

namespace corvina::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::optional<pid_t> wait_for_web_process(pid_t application) {
    std::optional<pid_t> found;
    wait_until([&] { return (found = descendant_named(application, "WebKitWebProces")).has_value(); }, 30s, 100ms);
    return found;
}

fs::path proc(pid_t pid) { return fs::path("/proc") / std::to_string(pid); }

std::string mount_namespace(pid_t pid) { return fs::read_symlink(proc(pid) / "ns" / "mnt").string(); }

// Whether `path` is there in the file system as `pid` sees it; ENOENT only, so that a view the test may not
// read fails the test instead of passing it.
bool seen_by(pid_t pid, const fs::path& path) {
    std::error_code error;
    const bool found = fs::exists(proc(pid) / "root" / path.relative_path(), error);
    EXPECT_TRUE(!error || error == std::errc::no_such_file_or_directory) << path << ": " << error.message();
    return found;
}

TEST(Sandbox, ThePagesProcessRunsUnderBubblewrapInAMountNamespaceOfItsOwnAwayFromTheHomeFolder) {
    VirtualDisplay display;
    X11Client x11(display.name());
    ReleaseRun application(display.name(), x11);
    const fs::path private_file = application.home.path() / "private-notes.txt";
    write_text(private_file, "not for the page\n");
    const auto page = wait_for_page(x11, application.window, 60s);
    ASSERT_TRUE(page) << "the page was not drawn; standard error: " << application.standard_error();
    const pid_t ui = application.process.pid();
    const auto web = wait_for_web_process(ui);
    ASSERT_TRUE(web) << "no web process found";

    EXPECT_EQ(command_name(parent_of(*web)), "bwrap");
    EXPECT_NE(mount_namespace(*web), mount_namespace(ui));
    EXPECT_TRUE(seen_by(ui, private_file));
    EXPECT_FALSE(seen_by(*web, private_file)) << "the page's process sees a file in the home folder";
    // What it needs to run is there: the view itself is readable.
    EXPECT_TRUE(seen_by(*web, "/usr/lib"));
    EXPECT_EQ(application.standard_error().find("sandbox"), std::string::npos) << application.standard_error();
    EXPECT_GT(page_colour_share(x11, notice_band(*page)), 0.8) << "a notice is shown";
}

// The page is drawn with the notice over the bottom of the window, its process runs unconfined beside the
// shell, and standard error says why: `cause` and the end of the sentence.
void expect_unconfined_page(X11Client& x11, const ReleaseRun& application, const std::string& cause,
                            const std::string& screenshot) {
    // The notice covers the page's footer line, by which wait_for_page finds the page: the page's top bar is
    // looked for instead, with the notice over the bottom of the window.
    const Rect frame = x11.frame(application.window);
    const Rect top_bar{frame.x, frame.y + 8, frame.width, 30};
    EXPECT_TRUE(wait_until([&] {
        return page_colour_share(x11, top_bar) > 0.5 && page_colour_share(x11, notice_band(frame)) < 0.2;
    }, 60s)) << "no page with a notice below it was drawn; standard error: " << application.standard_error();
    save_screenshot(x11, frame, screenshot);
    const pid_t ui = application.process.pid();
    const auto web = wait_for_web_process(ui);
    ASSERT_TRUE(web) << "no web process found";

    EXPECT_EQ(parent_of(*web), ui) << "the page's process runs under " << command_name(parent_of(*web));
    EXPECT_EQ(mount_namespace(*web), mount_namespace(ui));
    EXPECT_NE(application.standard_error().find("The page runs without its sandbox and can reach all your files: " +
                                                cause),
              std::string::npos)
        << application.standard_error();
}

// Without bubblewrap (hidden in a mount namespace of the test's own, which needs root) the page still works,
// and both the window and standard error say that it runs unconfined and why.
TEST(Sandbox, WithoutBubblewrapTheWindowSaysThePageRunsUnconfinedAndWhy) {
    if (geteuid() != 0) GTEST_SKIP() << "hiding /usr/bin/bwrap needs root";
    VirtualDisplay display;
    X11Client x11(display.name());
    ReleaseRun application(display.name(), x11,
                           {"unshare", "--mount", "sh", "-c", "mount --bind /dev/null /usr/bin/bwrap && exec \"$0\""});
    expect_unconfined_page(x11, application, "bubblewrap is not installed (/usr/bin/bwrap is missing).\n",
                           "unconfined-page-notice.png");
}

// Set to anything but "0", the variable makes WebKit start the page's process unconfined whatever the shell
// asks: the window says so and names it.
TEST(Sandbox, WithTheSandboxDisabledByTheEnvironmentTheWindowSaysThePageRunsUnconfinedAndWhy) {
    VirtualDisplay display;
    X11Client x11(display.name());
    ReleaseRun application(display.name(), x11, {"env", "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1"});
    expect_unconfined_page(x11, application, "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set in its environment.\n",
                           "unconfined-page-sandbox-disabled.png");
}

// A home whose runtime folder lies where the sandbox puts a place of its own (/var/tmp, a link in the sandbox)
// cannot be laid out there, and WebKit would end the program before its window shows: the window comes up
// instead, unconfined, and says why.
TEST(Sandbox, UnderAHomeTheSandboxCannotLayOutTheWindowSaysThePageRunsUnconfinedAndWhy) {
    VirtualDisplay display;
    X11Client x11(display.name());
    const TemporaryDirectory home("/var/tmp");
    const fs::path runtime = home.path() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    ReleaseRun application(display.name(), x11,
                           {"env", "HOME=" + home.path().string(), "XDG_RUNTIME_DIR=" + runtime.string()});
    expect_unconfined_page(x11, application,
                           "bubblewrap cannot lay out the sandbox around the runtime folder " + runtime.string(),
                           "unconfined-page-home-in-var-tmp.png");
}

} // namespace
} // namespace corvina::testing
