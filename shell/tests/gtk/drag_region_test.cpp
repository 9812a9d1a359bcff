// The page's declared window-drag region moves the window under real pointer input; its no-drag controls and
// plain clicks do not.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "automated_application.hpp"
#include "wait_until.hpp"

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

constexpr int nudge = 2;  // the first movement of a drag, which starts a move

bool window_at(X11Client& x11, WindowId window, int x, int y) {
    const Rect frame = x11.frame(window);
    return frame.x == x && frame.y == y;
}

// The page with its drag region, in a window placed at the same spot whatever earlier tests did to it.
std::optional<Rect> page_in_placed_window(AutomatedApplication& application) {
    constexpr int home_x = 150;
    constexpr int home_y = 150;
    if (in_page(add_drag_region) != true) return std::nullopt;
    application.x11->move_window(application.window, home_x, home_y);
    if (!wait_until([&] { return window_at(*application.x11, application.window, home_x, home_y); }, 5s))
        return std::nullopt;
    return wait_for_page(*application.x11, application.window, 30s);
}

// Presses at the gesture's start, moves the pointer as far as the gesture says in small steps, and releases.
void perform(AutomatedApplication& application, const Rect& page, const Gesture& gesture) {
    auto& x11 = *application.x11;
    const int start_x = page.x + gesture.page_x;
    const int start_y = page.y + gesture.page_y;
    x11.move_pointer(start_x, start_y);
    std::this_thread::sleep_for(100ms);
    const int windows_before = x11.shown_window_count();
    x11.press_button();
    if (gesture.move_x != 0 || gesture.move_y != 0) {
        x11.move_pointer(start_x + nudge, start_y + nudge);
        // The page reports the drag asynchronously; the window then takes the pointer, which the toolkit does
        // through a window of its own when no window manager moves windows. A move that should not happen gets
        // a second to happen.
        wait_until([&] { return x11.shown_window_count() != windows_before; }, gesture.moves_window ? 5s : 1s);
        constexpr int steps = 10;
        for (int step = 1; step <= steps; ++step) {
            x11.move_pointer(start_x + gesture.move_x * step / steps, start_y + gesture.move_y * step / steps);
            std::this_thread::sleep_for(30ms);
        }
    }
    std::this_thread::sleep_for(200ms);
    x11.release_button();
}

class DragRegion : public ::testing::TestWithParam<Gesture> {};

TEST_P(DragRegion, MovesTheWindowOnlyFromTheRegionItself) {
    auto& application = automated_application();
    const auto page = page_in_placed_window(application);
    ASSERT_TRUE(page);
    auto& x11 = *application.x11;
    const Rect before = x11.frame(application.window);
    const Gesture& gesture = GetParam();
    perform(application, *page, gesture);

    // A move ends near where the pointer went; a gesture that must not move the window gets a second to do so.
    const auto offset = [&] {
        const Rect now = x11.frame(application.window);
        return std::pair(now.x - before.x, now.y - before.y);
    };
    if (gesture.moves_window) {
        const auto moved_with_the_pointer = [&] {
            const auto [x, y] = offset();
            return std::abs(x - (gesture.move_x - nudge)) <= 2 && std::abs(y - (gesture.move_y - nudge)) <= 2;
        };
        EXPECT_TRUE(wait_until(moved_with_the_pointer, 5s)) << "moved by " << ::testing::PrintToString(offset());
    } else {
        EXPECT_FALSE(wait_until([&] { return offset() != std::pair(0, 0); }, 1s))
            << "moved by " << ::testing::PrintToString(offset());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, DragRegion,
    ::testing::Values(Gesture{"DragOnTheRegion", 250, 350, 90, 60, true},
                      Gesture{"DragOnAControlInsideIt", 520, 370, 90, 60, false},
                      Gesture{"DragOutsideIt", 100, 600, 90, 60, false},
                      Gesture{"ClickOnTheRegion", 250, 350, 0, 0, false},
                      Gesture{"DragUpAndLeft", 250, 350, -90, -60, true}),
    [](const ::testing::TestParamInfo<Gesture>& gesture) { return std::string(gesture.param.name); });

TEST(DragRegionControls, StillTakeClicksAfterTheWindowWasDragged) {
    auto& application = automated_application();
    const auto page = page_in_placed_window(application);
    ASSERT_TRUE(page);
    const Rect before = application.x11->frame(application.window);
    perform(application, *page, Gesture{"DragOnTheRegion", 250, 350, 90, 60, true});
    ASSERT_TRUE(wait_until([&] { return !window_at(*application.x11, application.window, before.x, before.y); }, 5s));
    const auto moved_page = wait_for_page(*application.x11, application.window, 30s);
    ASSERT_TRUE(moved_page);

    const auto clicks = [] { return in_page("return window.controlClicks || 0;").get<int>(); };
    const int clicks_before = clicks();
    perform(application, *moved_page, Gesture{"ClickOnAControl", 520, 370, 0, 0, false});
    EXPECT_TRUE(wait_until([&] { return clicks() == clicks_before + 1; }, 5s, 50ms));
}

} // namespace
} // namespace corvina::testing
