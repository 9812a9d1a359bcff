/*
 * Gives the tests a client's view of an X server over one Xlib connection: it finds an
 * application's windows, reads what they declare about themselves, injects input through XTest and
 * reads pixels back from the root window. It also stands in for parts of a window manager, by
 * listening for state requests and asking windows to close. Property reads go through
 * `text_property` and `cardinal_property`, and calls that merely send requests end in `flush()`,
 * so the server has handled them on return. `listen_to_window_manager_requests` must run before
 * the action whose request `wait_for_state_request` is to see. Waiting is done by polling up to a
 * deadline.
 */
#include "x11_client.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>
#include <thread>

namespace corvina::testing {
namespace {

// Xlib reports errors through a global handler; a window that vanished between two calls is no failure.
int ignore_error(Display*, XErrorEvent*) { return 0; }

} // namespace

// `area` is in the image's own coordinates, not the screen's, and is not clipped here, so it must
// lie within the image. An area without width or height counts 0.
int Image::count(const Rect& area, const std::function<bool(Rgb)>& test) const {
    int matching = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) matching += test(at(x, y)) ? 1 : 0;
    }
    return matching;
}

X11Client::X11Client(const std::string& display_name) : m_display(XOpenDisplay(display_name.c_str())) {
    if (!m_display) throw std::runtime_error("cannot open display " + display_name);
    // The handler belongs to the whole process, not to this connection. Xlib's default one exits
    // the program on an error such as BadWindow; with this one the failed call just returns its
    // failure value, which the methods below turn into empty results.
    XSetErrorHandler(ignore_error);
}

// The constructor throws when the display cannot be opened, and no destructor runs after that, so
// the pointer is not null here.
X11Client::~X11Client() { XCloseDisplay(m_display); }

Rect X11Client::screen() const {
    const int screen = DefaultScreen(m_display);
    return {0, 0, DisplayWidth(m_display, screen), DisplayHeight(m_display, screen)};
}

namespace {

// The root window's children that are shown.
std::vector<Window> shown_windows(Display* display) {
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Children come in stacking order, bottom first. If the query fails, `count` stays 0 and the
    // list is empty.
    XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count);
    std::vector<Window> shown;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A window can be destroyed after the query above; its attributes then cannot be read and
        // it is skipped.
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
            shown.push_back(children[i]);
        }
    }
    if (children) XFree(children);
    return shown;
}

} // namespace

// Scans at least once, even with a zero timeout, and answers the lowest window in the stacking
// order whose process `is_owner` accepts. Windows that state no process are passed over, so
// `is_owner` is not asked about 0.
std::optional<WindowId> X11Client::wait_for_window(const std::function<bool(pid_t)>& is_owner,
                                                   std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        for (Window window : shown_windows(m_display)) {
            const pid_t owner = window_pid(window);
            if (owner != 0 && is_owner(owner)) return window;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// Counts menus, tooltips and windows without a process id too, as long as they are children of the
// root window and viewable.
int X11Client::shown_window_count() { return static_cast<int>(shown_windows(m_display).size()); }

// The id is what the client wrote on its own window; 0 stands for a window without the property.
pid_t X11Client::window_pid(WindowId window) {
    const auto pid = cardinal_property(window, "_NET_WM_PID");
    return pid.empty() ? 0 : static_cast<pid_t>(pid.front());
}

WindowClass X11Client::window_class(WindowId window) {
    XClassHint hint{};
    if (!XGetClassHint(m_display, window, &hint)) return {};
    WindowClass result{hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : ""};
    // Xlib allocates both strings for the caller, so they are freed once `result` holds its
    // copies.
    XFree(hint.res_name);
    XFree(hint.res_class);
    return result;
}

std::string X11Client::title(WindowId window) { return text_property(window, "_NET_WM_NAME").value_or(""); }

Rect X11Client::frame(WindowId window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, window, &attributes);
    int x = 0;
    int y = 0;
    Window child = 0;
    // The position in `attributes` is relative to the parent window, so the window's own origin is
    // translated to the root instead. For a window that is gone, the zeroed values remain and the
    // answer is an empty rectangle.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

std::pair<int, int> X11Client::minimum_size(WindowId window) {
    XSizeHints hints{};
    long supplied = 0;
    // The minimum fields mean something only when the client set PMinSize; {0, 0} therefore says
    // that no minimum was declared.
    if (!XGetWMNormalHints(m_display, window, &hints, &supplied) || !(hints.flags & PMinSize)) return {0, 0};
    return {hints.min_width, hints.min_height};
}

std::vector<std::uint8_t> X11Client::icon(WindowId window, int size) {
    // _NET_WM_ICON: width, height, then width * height ARGB values; repeated for each size.
    const auto data = cardinal_property(window, "_NET_WM_ICON");
    // `at` stands on the width of an entry. With a 16x16 icon first, `pixels` is 256 and the next
    // entry starts at 2 + 256 = 258. The walk ends at the first exact match for `size`, or with an
    // empty result.
    for (std::size_t at = 0; at + 2 <= data.size();) {
        const auto width = data[at];
        const auto height = data[at + 1];
        const std::size_t pixels = width * height;
        // An entry that claims more pixels than were read is not touched, since copying it would
        // run past the end of `data`.
        if (at + 2 + pixels > data.size()) break;
        if (width == static_cast<unsigned long>(size) && height == static_cast<unsigned long>(size)) {
            std::vector<std::uint8_t> rgba;
            for (std::size_t i = 0; i < pixels; ++i) {
                const auto argb = data[at + 2 + i];
                // Reorders ARGB to RGBA bytes: 0x80112233 becomes 11, 22, 33, 80.
                rgba.insert(rgba.end(), {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                                         static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)});
            }
            return rgba;
        }
        at += 2 + pixels;
    }
    return {};
}

void X11Client::listen_to_window_manager_requests() {
    // Clients send these requests to the root window with a mask that includes SubstructureNotify,
    // so selecting it is enough to receive them. It also brings map and configure events, which
    // `wait_for_state_request` reads and drops.
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    flush();
}

// Takes events off the queue as it looks, including ones that arrived before the call. Those that
// do not match are lost, so requests for different states must be awaited in the order in which
// they are made.
bool X11Client::wait_for_state_request(WindowId window, const std::string& state, std::chrono::milliseconds timeout) {
    // A client asks for a state with a _NET_WM_STATE message to the root window: action, then the states.
    constexpr long add_state = 1;
    const Atom state_message = XInternAtom(m_display, "_NET_WM_STATE", False);
    const Atom wanted = XInternAtom(m_display, state.c_str(), False);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            const auto& message = event.xclient;
            // One message can carry two states, as when maximising asks for the vertical and the
            // horizontal one together; `wanted` may be either. Requests to remove or toggle a
            // state do not match.
            if (event.type == ClientMessage && message.window == window && message.message_type == state_message &&
                message.data.l[0] == add_state &&
                (static_cast<Atom>(message.data.l[1]) == wanted || static_cast<Atom>(message.data.l[2]) == wanted)) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

void X11Client::request_close(WindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. That client decides whether to close, so the window may still be there on return.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    flush();
}

// Answers nothing when the owner refuses, sends something other than 8-bit data or does not reply
// in time. The requesting window is never mapped, so it does not show in captures.
std::optional<std::string> X11Client::primary_selection(std::chrono::milliseconds timeout) {
    // The owner answers a conversion request with the text in a property of the requesting window.
    const Window requestor = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    const Atom property = XInternAtom(m_display, "CORVINA_TEST_SELECTION", False);
    XConvertSelection(m_display, XA_PRIMARY, utf8, property, requestor, CurrentTime);
    flush();
    std::optional<std::string> text;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (XEvent event; std::chrono::steady_clock::now() < deadline;) {
        // Takes only this window's SelectionNotify and leaves other events queued, so a pending
        // state request is still there for `wait_for_state_request`.
        if (!XCheckTypedWindowEvent(m_display, requestor, SelectionNotify, &event)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (event.xselection.property == None) break;  // nothing selected, or not as text
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, requestor, property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                               &count, &remaining, &data) == Success &&
            data && format == 8) {
            text = std::string(reinterpret_cast<const char*>(data), count);
        }
        if (data) XFree(data);
        break;
    }
    XDestroyWindow(m_display, requestor);
    flush();
    return text;
}

WindowId X11Client::focused_window() {
    Window focus = 0;
    int revert_to = 0;
    XGetInputFocus(m_display, &focus, &revert_to);
    // PointerRoot is a special value rather than a window; it is reported as 0, the same as no
    // focus at all.
    return focus == PointerRoot ? 0 : focus;
}

void X11Client::focus_nothing() {
    XSetInputFocus(m_display, PointerRoot, RevertToPointerRoot, CurrentTime);
    flush();
}

// All names are resolved before the first event is sent, so an unknown key throws without leaving
// others held down. Keys go down in order and up in reverse: {"Control_L", "a"} gives Control_L
// down, a down, a up, Control_L up. Shift is not added for a symbol that needs it.
void X11Client::press_keys(const std::vector<std::string>& keys) {
    std::vector<KeyCode> codes;
    for (const auto& key : keys) {
        const KeySym symbol = XStringToKeysym(key.c_str());
        if (symbol == NoSymbol) throw std::invalid_argument("unknown key " + key);
        codes.push_back(XKeysymToKeycode(m_display, symbol));
    }
    for (KeyCode code : codes) XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) XTestFakeKeyEvent(m_display, *code, False, CurrentTime);
    flush();
}

void X11Client::move_pointer(int x, int y) {
    // The position is in screen coordinates. The last argument of the XTest calls is a delay, and
    // CurrentTime is 0, so the event happens at once.
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), x, y, CurrentTime);
    flush();
}

void X11Client::move_window(WindowId window, int x, int y) {
    XMoveWindow(m_display, window, x, y);
    flush();
}

// The button stays down until `release_button`, so the pointer can be moved in between to drag or
// to let go elsewhere.
void X11Client::press_button(unsigned button) {
    XTestFakeButtonEvent(m_display, button, True, CurrentTime);
    flush();
}

void X11Client::release_button(unsigned button) {
    XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    flush();
}

// Reads the root window, so the result shows whatever is on the screen, overlapping windows
// included. An area reaching beyond the screen makes XGetImage fail, which ends in the exception.
Image X11Client::capture(const Rect& area) {
    XImage* shot = XGetImage(m_display, DefaultRootWindow(m_display), area.x, area.y,
                             static_cast<unsigned>(area.width), static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (!shot) throw std::runtime_error("cannot capture the screen");
    Image image{area.width, area.height, {}};
    image.pixels.reserve(static_cast<std::size_t>(area.width * area.height));
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            // The shifts fit a 24-bit screen with red in the highest byte and blue in the lowest,
            // where 0xff8000 gives ff, 80, 00.
            image.pixels.push_back({static_cast<std::uint8_t>((pixel & shot->red_mask) >> 16),
                                    static_cast<std::uint8_t>((pixel & shot->green_mask) >> 8),
                                    static_cast<std::uint8_t>(pixel & shot->blue_mask)});
        }
    }
    XDestroyImage(shot);
    return image;
}

std::optional<std::string> X11Client::text_property(WindowId window, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 4096 bytes are read and longer text is cut. A
    // property that does not exist leaves `data` null.
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 1024, False, AnyPropertyType,
                           &type, &format, &count, &remaining, &data) != Success ||
        !data) {
        return std::nullopt;
    }
    std::string text(reinterpret_cast<char*>(data), count);
    XFree(data);
    return text;
}

// Answers an empty list when the property is missing or is not of type CARDINAL, and reads at most
// 1 << 20 values.
std::vector<unsigned long> X11Client::cardinal_property(WindowId window, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 1 << 20, False, XA_CARDINAL,
                           &type, &format, &count, &remaining, &data) != Success ||
        !data) {
        return {};
    }
    // Xlib hands 32-bit properties over as an array of long.
    const auto* values = reinterpret_cast<unsigned long*>(data);
    std::vector<unsigned long> result(values, values + count);
    XFree(data);
    return result;
}

// XSync waits until the server has processed the requests, where XFlush would only send them. It
// does not wait for the application to react. False keeps the queued events, which the waiting
// methods still need.
void X11Client::flush() { XSync(m_display, False); }

} // namespace corvina::testing
