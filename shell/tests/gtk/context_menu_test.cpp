// The web view's context menu as the user meets it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "automated_application.hpp"

namespace corvina::testing {
namespace {

using namespace std::chrono_literals;

// Whether another window (a menu, an inspector) shows up within a moment of `act`; any is closed again.
bool opens_a_window(const std::function<void(X11Client&)>& act) {
    auto& x11 = *automated_application().x11;
    const int before = x11.shown_window_count();
    act(x11);
    bool opened = false;
    for (auto waited = 0ms; !opened && waited < 1500ms; waited += 50ms) {
        std::this_thread::sleep_for(50ms);
        opened = x11.shown_window_count() > before;
    }
    if (opened) x11.press_keys({"Escape"});
    for (auto waited = 0ms; x11.shown_window_count() > before && waited < 3s; waited += 50ms) {
        std::this_thread::sleep_for(50ms);
    }
    return opened;
}

Rect page_rect() {
    const auto page = wait_for_page(*automated_application().x11, automated_application().window, 30s);
    if (!page) throw std::runtime_error("the page was not drawn");
    return *page;
}

void right_click(X11Client& x11, int x, int y) {
    x11.move_pointer(x, y);
    std::this_thread::sleep_for(100ms);
    x11.press_button(3);
    x11.release_button(3);
}

// On the page itself the menu would hold only the browser's navigation items, and "Inspect Element" if the
// developer tools could be opened: it is not shown at all.
TEST(ContextMenu, IsOfferedInTextFieldsAndNotOnThePage) {
    ASSERT_EQ(in_page(R"js(
        if (!document.getElementById('menuField')) {
            const field = document.createElement('input');
            field.id = 'menuField';
            field.value = 'some text';
            field.style.cssText = 'position: fixed; left: 250px; top: 500px; width: 200px; height: 30px; z-index: 1000';
            document.body.append(field);
        }
        return true;
    )js"),
              true);
    const Rect page = page_rect();
    EXPECT_FALSE(opens_a_window([&](X11Client& x11) { right_click(x11, page.x + 100, page.y + 600); }))
        << "the page's background offers a menu of browser navigation or developer tools";
    EXPECT_TRUE(opens_a_window([&](X11Client& x11) { right_click(x11, page.x + 350, page.y + 515); }))
        << "a text field offers no editing menu";
}

// The result is played after a long request, when no user gesture is left.
} // namespace
} // namespace corvina::testing
