/*
 * Starts the built application in a private environment and judges its window from the outside, by
 * the pixels on the screen. ReleaseRun prepares the home folder, starts the process and waits for
 * the window; wait_for_page then captures that window until the page's own colours reveal where
 * the page lies. The resulting rectangle, in screen coordinates, is what the notice checks and
 * screenshots work on.
 */
#include "application_under_test.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <stdexcept>
#include <thread>

namespace corvina::testing {

EnvironmentChanges application_environment(const std::string& display, const std::filesystem::path& home) {
    for (const char* folder : {"config", "data", "cache", "runtime"}) {
        std::filesystem::create_directories(home / folder);
    }
    // The XDG rules require a runtime directory that only its owner can access.
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    return {
        {"HOME", home.string()},
        {"DISPLAY", display},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"GDK_BACKEND", "x11"},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_CACHE_HOME", (home / "cache").string()},
        {"XDG_RUNTIME_DIR", (home / "runtime").string()},
        {"NO_AT_BRIDGE", "1"},  // no accessibility bus in the test session
        // No session bus unless a test gives one: windows of tests that run at the same time stay apart.
        {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
    };
}

namespace {

std::optional<Rect> page_area(const Image& frame) {
    // A row below the content column: the page's background from its left edge to its right edge.
    const int background_row = frame.height - 80;
    int left = 0;
    while (left < frame.width && !(frame.at(left, background_row) == page_background)) ++left;
    int right = frame.width - 1;
    while (right > left && !(frame.at(right, background_row) == page_background)) --right;
    // Also covers a row without any background pixel, where left ends beyond right. The minimum
    // width keeps the column chosen next, 240 pixels in from the right edge, inside the page.
    if (right - left < 300) return std::nullopt;
    // A column through the top bar and the footer line away from the title and the controls.
    const int bar_column = right - 240;
    int top = 0;
    while (top < frame.height / 2 && !(frame.at(bar_column, top) == top_bar_background)) ++top;
    int bottom = frame.height - 1;
    while (bottom > frame.height / 2 && !(frame.at(bar_column, bottom) == top_bar_background)) --bottom;
    // A scan that reaches the middle has met no bar colour, so the page is not fully drawn yet.
    if (top == frame.height / 2 || bottom == frame.height / 2) return std::nullopt;
    // Both edges belong to the page, hence the + 1: columns 5 to 804 make a width of 800.
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

} // namespace

namespace {

std::vector<std::string> launched(std::vector<std::string> launcher) {
    launcher.push_back(release_executable);
    return launcher;
}

} // namespace

// The member order matters: home is created before the process that uses it, and removed only
// after the process object is destroyed.
ReleaseRun::ReleaseRun(const std::string& display, X11Client& x11, const std::vector<std::string>& launcher)
    : process(launched(launcher), application_environment(display, home.path()), home.path() / "stderr") {
    const pid_t pid = process.pid();
    // The window has to belong to the started process itself. A launcher must therefore replace
    // itself with the application; one that ran it as a child would wait here in vain.
    const auto found = x11.wait_for_window([pid](pid_t owner) { return owner == pid; }, std::chrono::seconds(60));
    if (!found) throw std::runtime_error("no window appeared; standard error: " + standard_error());
    window = *found;
}

double page_colour_share(X11Client& x11, const Rect& area) {
    const Image shot = x11.capture(area);
    // The area must not be empty, as its pixel count is the divisor below.
    const int own = shot.count({0, 0, shot.width, shot.height},
                               [](Rgb pixel) { return pixel == page_background || pixel == top_bar_background; });
    return static_cast<double>(own) / (shot.width * shot.height);
}

Rect notice_band(const Rect& page) {
    constexpr int band = 30;
    return {page.x, page.y + page.height - band, page.width, band};
}

// On a page 800 pixels wide the band has 24000 pixels, and the notice counts as shown when fewer
// than 12000 have a page colour.
bool notice_shown(X11Client& x11, const Rect& page) { return page_colour_share(x11, notice_band(page)) < 0.5; }

std::optional<Rect> wait_for_page(X11Client& x11, WindowId window, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        // The frame is read anew in each round because the window may still move or change size.
        // At least one round runs, even with a timeout of zero.
        const Rect frame = x11.frame(window);
        if (auto page = page_area(x11.capture(frame))) {
            // From frame to screen coordinates: a page at (5, 30) in a frame at (100, 50) lies at
            // (105, 80).
            return Rect{frame.x + page->x, frame.y + page->y, page->width, page->height};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

void save_screenshot(X11Client& x11, const Rect& area, const std::string& file_name) {
    const Image shot = x11.capture(area);
    std::vector<guchar> rgb;
    rgb.reserve(shot.pixels.size() * 3);
    for (const Rgb& pixel : shot.pixels) rgb.insert(rgb.end(), {pixel.red, pixel.green, pixel.blue});
    // The pixbuf uses the buffer without copying it, so rgb must outlive it. Rows are packed
    // without padding, hence a stride of three bytes per pixel.
    GdkPixbuf* image = gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, shot.width, shot.height,
                                                shot.width * 3, nullptr, nullptr);
    std::filesystem::create_directories(artifact_directory);
    gdk_pixbuf_save(image, (artifact_directory / file_name).c_str(), "png", nullptr, nullptr);
    g_object_unref(image);
}

} // namespace corvina::testing
