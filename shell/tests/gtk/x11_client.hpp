#pragma once
// What a user or a window manager sees of the application's windows on an X display, and real input to
// them through the XTEST extension.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

namespace corvina::testing {

struct Rect {
    int x;
    int y;
    int width;
    int height;
};

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    bool operator==(const Rgb&) const = default;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // rows from the top
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    // How many pixels of the area satisfy `test`.
    int count(const Rect& area, const std::function<bool(Rgb)>& test) const;
};

struct WindowClass {
    std::string instance;
    std::string name;
};

using WindowId = unsigned long;

class X11Client {
public:
    explicit X11Client(const std::string& display_name);
    ~X11Client();
    X11Client(const X11Client&) = delete;
    X11Client& operator=(const X11Client&) = delete;

    Rect screen() const;

    // The first mapped top-level window whose owning process satisfies `is_owner`, once there is one.
    std::optional<WindowId> wait_for_window(const std::function<bool(pid_t)>& is_owner,
                                            std::chrono::milliseconds timeout);
    pid_t window_pid(WindowId window);  // the owner the toolkit declares, 0 when none
    // How many windows are shown on the screen now: top-level windows, popup menus and the like.
    int shown_window_count();

    WindowClass window_class(WindowId window);
    std::string title(WindowId window);
    Rect frame(WindowId window);  // the X window on the screen, with any frame the toolkit draws itself
    std::pair<int, int> minimum_size(WindowId window);  // of the X window, from its size hints
    // The icon of the given size from _NET_WM_ICON, as RGBA bytes with rows from the top.
    std::vector<std::uint8_t> icon(WindowId window, int size);

    // From now on, receives what the application asks of the window manager (there is none on this display).
    void listen_to_window_manager_requests();
    // Whether `window` asked, within `timeout`, for `state` (such as "_NET_WM_STATE_FULLSCREEN") to be added.
    bool wait_for_state_request(WindowId window, const std::string& state, std::chrono::milliseconds timeout);

    // The window that has the keyboard focus; 0 when none has.
    WindowId focused_window();
    // Takes the keyboard focus from every window, as when the user works in another program.
    void focus_nothing();

    // What a window manager sends when the user clicks the close button of the frame.
    void request_close(WindowId window);
    // Presses the keys in order and releases them in reverse, e.g. {"Control_L", "q"}.
    void press_keys(const std::vector<std::string>& keys);
    void move_pointer(int x, int y);
    // Places the window's top-left corner at (x, y) of the screen, as a window manager would.
    void move_window(WindowId window, int x, int y);
    void press_button(unsigned button = 1);  // 1 is the primary button, 3 the secondary one
    void release_button(unsigned button = 1);

    Image capture(const Rect& area);

    // The text of the primary selection (what the user last selected, anywhere on the display), as its owner
    // hands it over; nothing when no one holds a selection or its owner does not answer within `timeout`.
    std::optional<std::string> primary_selection(std::chrono::milliseconds timeout);

private:
    std::optional<std::string> text_property(WindowId window, const char* name);
    std::vector<unsigned long> cardinal_property(WindowId window, const char* name);
    void flush();

    ::_XDisplay* m_display;
};

} // namespace corvina::testing
