// The page's declared window-drag region moves the window under real pointer input; its no-drag controls and
// plain clicks do not.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "automated_application.hpp"

namespace corvina::testing {
namespace {

using namespace std::chrono_literals;

// A drag region of the test's own, declared the way a page declares one: in a style sheet.
constexpr const char* add_drag_region = R"js(
    if (!document.getElementById('dragArea')) {
        const style = document.createElement('style');
        style.textContent = `
            #dragArea { position: fixed; left: 200px; top: 300px; width: 400px; height: 150px; z-index: 1000;
                        background: #333; -webkit-app-region: drag; }
            /* a control inside the region stays a control */
            #dragArea .control { -webkit-app-region: no-drag; position: absolute; right: 20px; top: 25px;
                                 width: 100px; height: 100px; }`;
        document.head.append(style);
        const area = document.createElement('div');
        area.id = 'dragArea';
        const control = document.createElement('button');
        control.className = 'control';
        control.textContent = 'control';
        control.onclick = () => { window.controlClicks = (window.controlClicks || 0) + 1; };
        area.append(control);
        document.body.append(area);
    }
    return true;
)js";

struct Gesture {
    const char* name;
    int page_x;  // where the press starts, in page coordinates
    int page_y;
    int move_x;  // how far the pointer travels while pressed
    int move_y;
    bool moves_window;
};

class DragRegion : public ::testing::TestWithParam<Gesture> {};

TEST_P(DragRegion, MovesTheWindowOnlyFromTheRegionItself) {
    auto& application = automated_application();
    ASSERT_EQ(in_page(add_drag_region), true);
    const auto page = wait_for_page(*application.x11, application.window, 30s);
    ASSERT_TRUE(page);
    const Rect before = application.x11->frame(application.window);
    const Gesture& gesture = GetParam();
    auto& x11 = *application.x11;

    const int start_x = page->x + gesture.page_x;
    const int start_y = page->y + gesture.page_y;
    constexpr int nudge = 2;  // the first movement, which starts a move
    x11.move_pointer(start_x, start_y);
    std::this_thread::sleep_for(100ms);
    const int windows_before = x11.shown_window_count();
    x11.press_button();
    if (gesture.move_x != 0 || gesture.move_y != 0) {
        x11.move_pointer(start_x + nudge, start_y + nudge);
        // The page reports the drag asynchronously; the window then takes the pointer, which the toolkit does
        // through a window of its own when no window manager moves windows. A move that should not happen gets
        // the same time to happen.
        const auto deadline = std::chrono::steady_clock::now() + (gesture.moves_window ? 5s : 1s);
        while (x11.shown_window_count() == windows_before && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        constexpr int steps = 10;
        for (int step = 1; step <= steps; ++step) {
            x11.move_pointer(start_x + gesture.move_x * step / steps, start_y + gesture.move_y * step / steps);
            std::this_thread::sleep_for(30ms);
        }
    }
    std::this_thread::sleep_for(200ms);
    x11.release_button();
    std::this_thread::sleep_for(500ms);

    const Rect after = x11.frame(application.window);
    if (gesture.moves_window) {
        EXPECT_NEAR(after.x - before.x, gesture.move_x - nudge, 2);
        EXPECT_NEAR(after.y - before.y, gesture.move_y - nudge, 2);
    } else {
        EXPECT_EQ(after.x, before.x);
        EXPECT_EQ(after.y, before.y);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, DragRegion,
    ::testing::Values(Gesture{"DragOnTheRegion", 250, 350, 90, 60, true},
                      Gesture{"DragOnAControlInsideIt", 520, 370, 90, 60, false},
                      Gesture{"DragOutsideIt", 100, 600, 90, 60, false},
                      Gesture{"ClickOnTheRegion", 250, 350, 0, 0, false},
                      Gesture{"DragBack", 250, 350, -90, -60, true}),
    [](const ::testing::TestParamInfo<Gesture>& gesture) { return std::string(gesture.param.name); });

TEST(DragRegionControls, StillTakeClicksAfterTheWindowWasDragged) {
    const auto page = wait_for_page(*automated_application().x11, automated_application().window, 30s);
    ASSERT_TRUE(page);
    ASSERT_EQ(in_page(add_drag_region), true);
    const int clicks_before = in_page("return window.controlClicks || 0;").get<int>();
    auto& x11 = *automated_application().x11;
    x11.move_pointer(page->x + 520, page->y + 370);
    std::this_thread::sleep_for(100ms);
    x11.press_button();
    x11.release_button();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(in_page("return window.controlClicks || 0;").get<int>(), clicks_before + 1);
}

} // namespace
} // namespace corvina::testing
