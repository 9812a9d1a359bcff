// The window never keeps a dead page: when the web process behind the page ends, the page is loaded afresh
// from the own origin and the notice bar says so; when it ends again right after, nothing reloads by itself
// until the user presses the notice's Reload button.
// The shipped executable, driven by real input: the WebDriver session of the automation build would end with
// the page's process.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "application_under_test.hpp"
#include "virtual_display.hpp"
#include "wait_until.hpp"

namespace corvina::testing {
namespace {

using namespace std::chrono_literals;

// The web process of the application `parent`, if one runs.
std::optional<pid_t> web_process(pid_t parent) { return child_named(parent, "WebKitWebProces"); }

// How much of the bottom band shows the page's own colours; the notice bar hides them.
double page_colours_at_bottom(X11Client& x11, const Rect& page) { return page_colour_share(x11, notice_band(page)); }

// A capture of `area` once it has stopped changing: the notice bar may still be drawn in steps.
Image settled_capture(X11Client& x11, const Rect& area) {
    Image previous = x11.capture(area);
    wait_until([&] { return std::exchange(previous, x11.capture(area)).pixels == previous.pixels; }, 5s, 100ms);
    return previous;
}

// The middle of the rightmost run, at least `min_width` columns wide, of columns where two captures of the
// same area differ; narrower runs (a small button's changed look) are passed over.
std::optional<int> middle_of_rightmost_change(const Image& before, const Image& after, int min_width) {
    const auto changed = [&](int x) {
        for (int y = 0; y < after.height; ++y) {
            if (!(before.at(x, y) == after.at(x, y))) return true;
        }
        return false;
    };
    for (int last = after.width - 1; last >= 0; --last) {
        if (!changed(last)) continue;
        int first = last;
        while (first > 0 && changed(first - 1)) --first;
        if (last - first + 1 >= min_width) return (first + last) / 2;
        last = first;
    }
    return std::nullopt;
}

// The right part of the top bar, where the address field shows what the user typed into it.
Rect address_area(const Rect& page) { return {page.x + page.width / 2, page.y, page.width / 2, 36}; }

TEST(DeadPage, IsLoadedAfreshWithANoticeAndNotAgainRightAfterUnlessTheUserAsks) {
    VirtualDisplay display;
    X11Client x11(display.name());
    ReleaseRun application(display.name(), x11);
    const pid_t pid = application.process.pid();
    const auto page = wait_for_page(x11, application.window, 60s);
    ASSERT_TRUE(page) << "the page was not drawn";
    ASSERT_GT(page_colours_at_bottom(x11, *page), 0.8) << "a notice is shown before anything happened";

    // The user types into the address field (the first control): the page as it was loaded looks different.
    const Image as_loaded = x11.capture(address_area(*page));
    x11.move_pointer(page->x + page->width / 2, page->y + page->height / 2);
    x11.press_keys({"Tab"});
    for (int i = 0; i < 8; ++i) x11.press_keys({"x"});
    ASSERT_TRUE(wait_until([&] { return x11.capture(address_area(*page)).pixels != as_loaded.pixels; }, 10s))
        << "typing changed nothing on the screen";

    const auto first = web_process(pid);
    ASSERT_TRUE(first) << "no web process found";
    ASSERT_EQ(kill(*first, SIGKILL), 0);
    std::optional<pid_t> second;
    ASSERT_TRUE(wait_until([&] { return (second = web_process(pid)) && *second != *first; }, 20s))
        << "no new web process started";
    EXPECT_TRUE(wait_until([&] { return x11.capture(address_area(*page)).pixels == as_loaded.pixels; }, 20s))
        << "the page was not loaded afresh: what the user typed is still shown";
    EXPECT_TRUE(wait_until([&] { return page_colours_at_bottom(x11, *page) < 0.5; }, 10s)) << "no notice shown";

    // Right after the reload the page ends again: the notice changes to one that offers a reload, and the
    // page is not reloaded by itself, so no new web process starts.
    const Image first_notice = settled_capture(x11, notice_band(*page));
    ASSERT_EQ(kill(*second, SIGKILL), 0);
    ASSERT_TRUE(wait_until([&] { return web_process(pid) != second; }, 10s));
    // The second notice's button is the rightmost thing new in the band, wider than the close button at the
    // right end (whose look may change).
    constexpr int narrowest_labelled_button = 50;
    const auto reload_button = [&] {
        return middle_of_rightmost_change(first_notice, settled_capture(x11, notice_band(*page)),
                                          narrowest_labelled_button);
    };
    std::optional<int> button_x;
    ASSERT_TRUE(wait_until([&] { return (button_x = reload_button()).has_value(); }, 10s))
        << "the notice did not change to one with a button after the second end";
    EXPECT_LT(page_colours_at_bottom(x11, *page), 0.5) << "no notice shown";
    EXPECT_EQ(web_process(pid), std::nullopt) << "the page was reloaded again right after it ended";

    // The button loads the page again and the notice goes.
    x11.move_pointer(page->x + *button_x, page->y + page->height - 15);
    x11.press_button();
    x11.release_button();
    EXPECT_TRUE(wait_until([&] { return web_process(pid).has_value(); }, 20s)) << "Reload started no web process";
    EXPECT_TRUE(wait_until([&] { return page_colours_at_bottom(x11, *page) > 0.8; }, 20s))
        << "the page was not shown again without the notice";

    // The application stays and still ends the usual way.
    x11.press_keys({"Control_L", "q"});
    EXPECT_EQ(application.process.wait_for_exit(20s), 0) << application.standard_error();
}

} // namespace
} // namespace corvina::testing
