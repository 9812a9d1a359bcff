#pragma once
// The application as the functional tests start it: the built executables, the environment they run in,
// and the window they open.
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "x11_client.hpp"

namespace corvina::testing {

inline const std::string release_executable = CORVINA_UI_EXECUTABLE;
inline const std::string automation_executable = CORVINA_UI_AUTOMATION_EXECUTABLE;
inline const std::filesystem::path artifact_directory = CORVINA_TEST_ARTIFACT_DIRECTORY;

// The display to use, `home` as the home folder, and per-run folders inside it for what the toolkit and the
// web view keep.
EnvironmentChanges application_environment(const std::string& display, const std::filesystem::path& home);

// The page's colours where nothing covers them (the page's own theme, which the window must show as is).
inline constexpr Rgb page_background{0x0a, 0x0a, 0x0c};
inline constexpr Rgb top_bar_background{0x11, 0x11, 0x14};

// One start of the shipped executable on a display, with a home of its own, once its window has appeared.
// A `launcher` command, when given, starts the executable (named as its last argument) in a changed setting.
struct ReleaseRun {
    ReleaseRun(const std::string& display, X11Client& x11, const std::vector<std::string>& launcher = {});
    TemporaryDirectory home;
    ChildProcess process;
    WindowId window = 0;
    std::string standard_error() const { return read_text(home.path() / "stderr"); }
};

// The share of `area`'s pixels that show one of the page's own colours above; a notice bar over the page
// hides them.
double page_colour_share(X11Client& x11, const Rect& area);

// The page's bottom band, where the notice bar shows.
Rect notice_band(const Rect& page);

// Whether the notice bar covers the bottom band of the page now.
bool notice_shown(X11Client& x11, const Rect& page);

// Where the window shows the page, found on the screen from the page's own colours (its background below
// the content, its top bar and footer line), once it is drawn. The frame the toolkit draws around it, if
// any, is not part of it.
std::optional<Rect> wait_for_page(X11Client& x11, WindowId window, std::chrono::milliseconds timeout);

// Saves what the screen shows of `area` as a PNG file in the artifact directory.
void save_screenshot(X11Client& x11, const Rect& area, const std::string& file_name);

} // namespace corvina::testing
