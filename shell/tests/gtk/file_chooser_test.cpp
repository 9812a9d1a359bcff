// The toolkit's own windows follow the page's dark look: the file chooser that a click on the drop zone opens
// is drawn in the dark variant of the theme, not in light colours over the dark page. The shipped executable:
// under automation WebKit answers file choosers itself and shows none.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "application_under_test.hpp"
#include "virtual_display.hpp"

namespace corvina::testing {
namespace {

using namespace std::chrono_literals;

// The middle of the page's drop zone, from the page's top-left corner.
constexpr int drop_zone_x = 460;
constexpr int drop_zone_y = 160;
// A file chooser covers far more of the screen than a tooltip or a hover outline.
constexpr int chooser_pixels = 100000;

int luminance(Rgb pixel) { return (299 * pixel.red + 587 * pixel.green + 114 * pixel.blue) / 1000; }

TEST(FileChooser, OpenedFromTheDropZoneIsDark) {
    VirtualDisplay display;
    X11Client x11(display.name());
    ReleaseRun application(display.name(), x11);
    const auto page = wait_for_page(x11, application.window, 60s);
    ASSERT_TRUE(page) << "the page was not drawn";
    const Rect screen{0, 0, VirtualDisplay::width, VirtualDisplay::height};
    x11.move_pointer(page->x + drop_zone_x, page->y + drop_zone_y);
    const Image before = x11.capture(screen);
    const int windows_before = x11.shown_window_count();
    x11.press_button();
    x11.release_button();

    // What changes on the screen is the chooser, once it is drawn.
    int changed = 0;
    int light = 0;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (changed < chooser_pixels && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
        const Image after = x11.capture(screen);
        changed = 0;
        light = 0;
        for (std::size_t i = 0; i < after.pixels.size(); ++i) {
            if (after.pixels[i] == before.pixels[i]) continue;
            ++changed;
            if (luminance(after.pixels[i]) > 180) ++light;
        }
    }
    save_screenshot(x11, screen, "file-chooser.png");
    ASSERT_GE(changed, chooser_pixels) << "no file chooser was drawn";
    EXPECT_LT(light, changed / 10) << "the file chooser is drawn in light colours";

    x11.press_keys({"Escape"});
    const auto closed_deadline = std::chrono::steady_clock::now() + 20s;
    while (x11.shown_window_count() > windows_before && std::chrono::steady_clock::now() < closed_deadline) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(x11.shown_window_count(), windows_before) << "the chooser did not close";
}

} // namespace
} // namespace corvina::testing
