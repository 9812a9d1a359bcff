// The shipped executable, started and ended the ways a user does, on a private X display.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "application_under_test.hpp"
#include "core/app_config.hpp"
#include "core/window_icon.hpp"
#include "virtual_display.hpp"

namespace corvina::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto start_timeout = 60s;
constexpr auto end_timeout = 20s;

// Where the close button of the overlay title bar lies, from the page's top-left corner.
constexpr int close_button_x = 22;
constexpr int close_button_y = 16;

class ReleaseApplication : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display = std::make_unique<VirtualDisplay>(); }
    static void TearDownTestSuite() { display.reset(); }

    void SetUp() override { x11 = std::make_unique<X11Client>(display->name()); }

    void start(const std::vector<std::string>& arguments = {}, const EnvironmentChanges& changes = {}) {
        std::vector<std::string> argv{release_executable};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        auto environment = application_environment(display->name(), home.path());
        for (const auto& [name, value] : changes) environment[name] = value;
        application = std::make_unique<ChildProcess>(argv, environment, home.path() / "stderr");
        const pid_t pid = application->pid();
        auto found = x11->wait_for_window([pid](pid_t owner) { return owner == pid; }, start_timeout);
        ASSERT_TRUE(found) << "no window appeared; standard error: " << standard_error();
        window = *found;
    }

    std::string standard_error() const { return read_text(home.path() / "stderr"); }

    static inline std::unique_ptr<VirtualDisplay> display;
    TemporaryDirectory home;
    std::unique_ptr<X11Client> x11;
    std::unique_ptr<ChildProcess> application;
    WindowId window = 0;
};

TEST(ReleaseApplicationWithoutDisplay, ReportsTheFailureAndExitsWith101) {
    TemporaryDirectory home;
    auto environment = application_environment("", home.path());
    environment["DISPLAY"] = std::nullopt;
    ChildProcess application({release_executable}, environment, home.path() / "stderr");

    EXPECT_EQ(application.wait_for_exit(end_timeout), 101);
    const std::string report = read_text(home.path() / "stderr");
    EXPECT_TRUE(report.starts_with("error while running Corvina UI: ")) << report;
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
    EXPECT_TRUE(report.ends_with("\n")) << report;
}

TEST_F(ReleaseApplication, OpensTheConfiguredWindowCentredOnTheScreen) {
    ASSERT_NO_FATAL_FAILURE(start());
    const auto& config = app_config.main_window;
    const std::string identifier(app_config.identifier);

    const WindowClass window_class = x11->window_class(window);
    EXPECT_EQ(window_class.instance, identifier);
    EXPECT_EQ(window_class.name, identifier);
    EXPECT_EQ(x11->title(window), config.title);
    const auto expected_icon = default_window_icon();
    EXPECT_EQ(x11->icon(window, window_icon_size),
              std::vector<std::uint8_t>(expected_icon.begin(), expected_icon.end()));

    // The page fills the inner size, centred on the screen.
    const auto page = wait_for_page(*x11, window, start_timeout);
    ASSERT_TRUE(page) << "the page was not drawn";
    EXPECT_EQ(page->width, config.inner_size.width);
    EXPECT_EQ(page->height, config.inner_size.height);
    const Rect screen = x11->screen();
    EXPECT_NEAR(page->x + page->width / 2, screen.width / 2, 1);
    EXPECT_NEAR(page->y + page->height / 2, screen.height / 2, 1);
    // The window can shrink to the minimum inner size, plus whatever frame surrounds the page.
    const Rect frame = x11->frame(window);
    const auto [minimum_width, minimum_height] = x11->minimum_size(window);
    EXPECT_EQ(minimum_width - (frame.width - page->width), config.min_inner_size->width);
    EXPECT_EQ(minimum_height - (frame.height - page->height), config.min_inner_size->height);
}

TEST_F(ReleaseApplication, ShowsThePageUnderAnOverlayTitleBar) {
    ASSERT_NO_FATAL_FAILURE(start());
    const auto page = wait_for_page(*x11, window, start_timeout);
    ASSERT_TRUE(page) << "the page was not drawn";
    save_screenshot(*x11, x11->frame(window), "main-window.png");
    const Image shot = x11->capture(*page);

    // The page reaches the window's top edge: its top bar lies under the strip, with no title bar above.
    EXPECT_EQ(shot.at(page->width - 240, 0), top_bar_background);
    // The title is drawn over the top bar, centred, in light letters, and nowhere below the strip.
    auto light = [](Rgb pixel) { return pixel.red > 180 && pixel.green > 180 && pixel.blue > 180; };
    EXPECT_GT(shot.count({page->width / 2 - 40, 0, 80, 30}, light), 20);
    EXPECT_EQ(shot.count({page->width / 2 - 40, 34, 80, 10}, light), 0);
}

// The web view draws without GPU help, so the engine's switches for that reach its web process; a value the
// user has set for one of them is kept.
TEST_F(ReleaseApplication, HasItsWebProcessDrawOnTheCpuUnlessTheUserSaysOtherwise) {
    ASSERT_NO_FATAL_FAILURE(start({}, {{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0"}}));
    ASSERT_TRUE(wait_for_page(*x11, window, start_timeout)) << "the page was not drawn";
    const auto web_process = descendant_named(application->pid(), "WebKitWebProces");
    ASSERT_TRUE(web_process) << "no web process found";
    EXPECT_EQ(environment_value(*web_process, "WEBKIT_DISABLE_DMABUF_RENDERER"), "1");
    EXPECT_EQ(environment_value(*web_process, "WEBKIT_SKIA_ENABLE_CPU_RENDERING"), "0");
}

// Without a window manager nothing grants the request, so the test takes the window manager's place and
// looks at what the window asks for.
TEST_F(ReleaseApplication, AsksForFullScreenOnF11) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(wait_for_page(*x11, window, start_timeout)) << "the page was not drawn";
    const Rect frame = x11->frame(window);
    x11->move_pointer(frame.x + frame.width / 2, frame.y + frame.height / 2);
    x11->listen_to_window_manager_requests();
    x11->press_keys({"F11"});
    EXPECT_TRUE(x11->wait_for_state_request(window, "_NET_WM_STATE_FULLSCREEN", 5s));
}

struct Ending {
    const char* name;
    std::vector<std::string> arguments;
    std::function<void(X11Client&, WindowId)> end;
};

class ReleaseApplicationEnding : public ReleaseApplication, public ::testing::WithParamInterface<Ending> {};

TEST_P(ReleaseApplicationEnding, ExitsWithStatusZero) {
    ASSERT_NO_FATAL_FAILURE(start(GetParam().arguments));
    const Rect frame = x11->frame(window);
    x11->move_pointer(frame.x + frame.width / 2, frame.y + frame.height / 2);
    GetParam().end(*x11, window);

    EXPECT_EQ(application->wait_for_exit(end_timeout), 0) << standard_error();
    EXPECT_EQ(standard_error().find("CRITICAL"), std::string::npos) << standard_error();
}

void click_close_button(X11Client& x11, WindowId window) {
    // The page must be there first, or the click could land before the title bar is drawn.
    const auto page = wait_for_page(x11, window, start_timeout);
    ASSERT_TRUE(page) << "the page was not drawn";
    x11.move_pointer(page->x + close_button_x, page->y + close_button_y);
    x11.press_button();
    x11.release_button();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ReleaseApplicationEnding,
    ::testing::Values(
        Ending{"CloseRequestFromTheWindowSystem", {},
               [](X11Client& x11, WindowId window) { x11.request_close(window); }},
        Ending{"CloseButton", {}, click_close_button},
        Ending{"QuitKeys", {}, [](X11Client& x11, WindowId) { x11.press_keys({"Control_L", "q"}); }},
        Ending{"QuitKeysWithAFileThatCannotBeRead", {"--", "-no such file.wav"},
               [](X11Client& x11, WindowId) { x11.press_keys({"Control_L", "q"}); }},
        Ending{"CloseWindowKeys", {}, [](X11Client& x11, WindowId) { x11.press_keys({"Control_L", "w"}); }}),
    [](const ::testing::TestParamInfo<Ending>& ending) { return std::string(ending.param.name); });

// A command line other than an optional file is answered at once, before the toolkit starts (so no display
// is needed): the usage on standard output for --help; for what is refused, the reason and the usage on standard
// error with status 2. GTK's own options are refused like any other.
struct CommandLine {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string error;  // the first line on standard error, empty when nothing is written there
};

class ReleaseApplicationCommandLine : public ::testing::TestWithParam<CommandLine> {};

TEST_P(ReleaseApplicationCommandLine, IsAnsweredAtOnce) {
    TemporaryDirectory home;
    auto environment = application_environment("", home.path());
    environment["DISPLAY"] = std::nullopt;
    const auto output = home.path() / "stdout";
    std::vector<std::string> argv{"sh", "-c", "exec \"$@\" >\"$0\"", output.string(), release_executable};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    ChildProcess application(argv, environment, home.path() / "stderr");

    EXPECT_EQ(application.wait_for_exit(end_timeout), GetParam().status);
    const std::string usage = "Usage: corvina-ui [FILE]\n";
    const std::string error = read_text(home.path() / "stderr");
    if (GetParam().error.empty()) {
        EXPECT_TRUE(read_text(output).starts_with(usage)) << read_text(output);
        EXPECT_EQ(error, "");
    } else {
        EXPECT_EQ(read_text(output), "");
        EXPECT_TRUE(error.starts_with(GetParam().error + "\n" + usage)) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseApplicationCommandLine,
    ::testing::Values(CommandLine{"Help", {"--help"}, 0, ""},
                      CommandLine{"GtkOption", {"--display=:9999"}, 2, "corvina-ui: unknown option --display=:9999"},
                      CommandLine{"TwoFiles", {"a.wav", "b.wav"}, 2,
                                  "corvina-ui: only one file can be opened at a time"},
                      CommandLine{"EmptyFile", {""}, 2, "corvina-ui: an empty argument names no file"}),
    [](const ::testing::TestParamInfo<CommandLine>& line) { return std::string(line.param.name); });

} // namespace
} // namespace corvina::testing
