// The window buttons over the page's top bar: three compact controls at the bar's left end that leave the
// connection status and every control of the page uncovered, and that answer the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "automated_application.hpp"

namespace corvina::testing {
namespace {

using namespace std::chrono_literals;

constexpr Rgb key_colour{0xff, 0x00, 0xff};

// Paints the top bar in the key colour with its content invisible but still laid out, so that whatever the
// screen shows there in another colour is drawn by the shell over the page. Answers the boxes of the bar's
// elements, in page coordinates.
constexpr const char* key_the_top_bar = R"js(
    const style = document.createElement('style');
    style.id = 'keyedBar';
    style.textContent = '.bar { background: #ff00ff !important; border-color: #ff00ff !important; }' +
                        '.bar > * { visibility: hidden !important; }';
    document.head.append(style);
    const box = (element) => {
        const rect = element.getBoundingClientRect();
        return {x: Math.floor(rect.left), y: Math.floor(rect.top), width: Math.ceil(rect.width),
                height: Math.ceil(rect.height)};
    };
    const bar = document.querySelector('.bar');
    return {bar: box(bar), status: box(document.getElementById('status')), dot: box(document.getElementById('dot')),
            brand: box(bar.querySelector('.title')),
            controls: [...bar.querySelectorAll('input, button')].map(box)};
)js";

constexpr const char* unkey_the_top_bar = "document.getElementById('keyedBar')?.remove(); return true;";

Rect rect_of(const nlohmann::json& box) {
    return {box["x"].get<int>(), box["y"].get<int>(), box["width"].get<int>(), box["height"].get<int>()};
}

bool is_key(Rgb pixel) {
    return std::abs(pixel.red - key_colour.red) + std::abs(pixel.green - key_colour.green) +
               std::abs(pixel.blue - key_colour.blue) < 24;
}

// Drawn by the shell over the keyed bar: anything but the key.
bool is_drawn(Rgb pixel) { return !is_key(pixel); }

// A control of the shell rather than its backdrop, which has the bar's own colour.
bool is_control(Rgb pixel) { return is_drawn(pixel) && !(pixel == top_bar_background); }

// The column ranges, from the left, in which the shell draws controls over the keyed bar.
std::vector<std::pair<int, int>> control_column_runs(const Image& bar) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < bar.width; ++x) {
        const bool drawn = bar.count({x, 0, 1, bar.height}, is_control) > 0;
        if (!drawn) continue;
        if (!runs.empty() && runs.back().second == x - 1) {
            runs.back().second = x;
        } else {
            runs.emplace_back(x, x);
        }
    }
    return runs;
}

class WindowButtons : public ::testing::Test {
protected:
    void SetUp() override {
        auto& application = automated_application();
        page = wait_for_page(*application.x11, application.window, 30s);
        ASSERT_TRUE(page) << "the page was not drawn";
        save_screenshot(*application.x11, {page->x, page->y, 300, 60}, "window-buttons.png");
        boxes = in_page(key_the_top_bar);
        ASSERT_TRUE(boxes.contains("bar")) << boxes;
        const Rect bar = rect_of(boxes["bar"]);
        // The page repaints on its own time: wait until the keyed bar is on the screen.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        do {
            shot = application.x11->capture({page->x, page->y + bar.y, page->width, bar.height});
        } while (!is_key(shot.at(page->width - 240, bar.height / 2)) && std::chrono::steady_clock::now() < deadline &&
                 (std::this_thread::sleep_for(50ms), true));
        ASSERT_TRUE(is_key(shot.at(page->width - 240, bar.height / 2))) << "the keyed bar was not drawn";
    }
    // The next test finds the page by its own colours: wait until the bar has them again.
    void TearDown() override {
        in_page(unkey_the_top_bar);
        if (!page) return;
        auto& x11 = *automated_application().x11;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (is_key(x11.capture({page->x + page->width - 240, page->y + 4, 1, 1}).at(0, 0)) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
        }
    }

    int drawn_pixels_in(const Rect& box) const { return shot.count(box, is_drawn); }

    std::optional<Rect> page;
    nlohmann::json boxes;
    Image shot;  // the keyed bar, as the screen shows it
};

TEST_F(WindowButtons, LeaveTheStatusTextAndThePageControlsUncovered) {
    const Rect status = rect_of(boxes["status"]);
    EXPECT_EQ(drawn_pixels_in({status.x, 0, status.width, shot.height}), 0)
        << "something of the shell covers the connection status";
    for (const auto& control : boxes["controls"]) {
        const Rect box = rect_of(control);
        EXPECT_EQ(drawn_pixels_in({box.x, 0, box.width, shot.height}), 0) << "a page control is covered: " << control;
    }
}

// The connection dot is what says at a glance whether the server is there: beside the buttons, never under
// them, with room between.
TEST_F(WindowButtons, LeaveTheConnectionDotUncoveredBesideThem) {
    const Rect dot = rect_of(boxes["dot"]);
    ASSERT_GT(dot.width, 0) << boxes;
    EXPECT_EQ(drawn_pixels_in({dot.x, 0, dot.width, shot.height}), 0) << "something of the shell covers the dot";
    // The last run of the shell's drawing left of the dot is the last window button (the title is further on).
    int buttons_end = -1;
    for (const auto& [first, last] : control_column_runs(shot))
        if (last < dot.x) buttons_end = last;
    ASSERT_GE(buttons_end, 0) << "no window buttons drawn left of the dot";
    EXPECT_GE(dot.x - buttons_end, 6) << "the dot touches the last window button";
}

TEST_F(WindowButtons, AreThreeCompactControlsAtTheBarsLeftEnd) {
    const Rect status = rect_of(boxes["status"]);
    const auto runs = control_column_runs(shot);
    ASSERT_GE(runs.size(), 3U) << "fewer than three window buttons are drawn";
    for (int button = 0; button < 3; ++button) {
        const auto [left, right] = runs[static_cast<std::size_t>(button)];
        EXPECT_LT(right, status.x) << "button " << button << " reaches the status text";
        EXPECT_LE(right - left + 1, 28) << "button " << button << " is not compact";
        EXPECT_GE(right - left + 1, 12) << "button " << button << " is too small to hit";
        // Drawn on the bar's middle line, inside the bar.
        const int top = [&] {
            for (int y = 0; y < shot.height; ++y) {
                if (shot.count({left, y, right - left + 1, 1}, is_control)) return y;
            }
            return shot.height;
        }();
        EXPECT_GT(top, 2) << "button " << button << " touches the bar's top edge";
        EXPECT_LT(top, shot.height / 2) << "button " << button;
    }
}

// The maximise button, pressed and let go elsewhere, changes nothing but its own look.
TEST_F(WindowButtons, ShowHoverAndPressedStates) {
    auto& x11 = *automated_application().x11;
    const auto runs = control_column_runs(shot);
    ASSERT_GE(runs.size(), 3U);
    in_page(unkey_the_top_bar);
    const auto [left, right] = runs[2];
    const Rect button{page->x + left, page->y + 6, right - left + 1, shot.height - 12};
    const int centre_x = button.x + button.width / 2;
    const int centre_y = page->y + shot.height / 2;
    auto brightness = [&] {
        const Image area = x11.capture(button);
        long sum = 0;
        for (const Rgb& pixel : area.pixels) sum += pixel.red + pixel.green + pixel.blue;
        return sum;
    };
    auto settles_above = [&](long level) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        long now = brightness();
        while (now <= level && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
            now = brightness();
        }
        return now;
    };

    // Away from the button, its look comes to rest: the same in three readings in a row.
    x11.move_pointer(page->x + page->width / 2, page->y + page->height / 2);
    long resting = brightness();
    const auto rest_deadline = std::chrono::steady_clock::now() + 5s;
    for (int same = 0; same < 3 && std::chrono::steady_clock::now() < rest_deadline;) {
        std::this_thread::sleep_for(50ms);
        const long now = brightness();
        same = now == resting ? same + 1 : 0;
        resting = now;
    }
    const Rect frame_before = x11.frame(automated_application().window);
    x11.move_pointer(centre_x, centre_y);
    const long hovered = settles_above(resting);
    EXPECT_GT(hovered, resting) << "no hover state";
    x11.press_button();
    const long pressed = settles_above(hovered);
    EXPECT_GT(pressed, hovered) << "no pressed state";
    x11.move_pointer(page->x + page->width / 2, page->y + page->height / 2);
    x11.release_button();
    const Rect frame_after = x11.frame(automated_application().window);
    EXPECT_EQ(frame_after.width, frame_before.width) << "letting go away from the button maximised the window";
}

} // namespace
} // namespace corvina::testing
