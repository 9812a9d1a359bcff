/*
 * Connects keys to actions in two steps: named actions are added to the application and to the
 * window, then accelerators are bound to those names. A key press activates the action, whose
 * handler receives the application or the window as its user data.
 */
#include "gtk_shortcuts.hpp"

namespace corvina::gtk {
namespace {

void quit(GSimpleAction*, GVariant*, gpointer application) { g_application_quit(G_APPLICATION(application)); }

void close_window(GSimpleAction*, GVariant*, gpointer window) { gtk_window_close(GTK_WINDOW(window)); }

void toggle_fullscreen(GSimpleAction*, GVariant*, gpointer window) {
    // The GdkWindow is null until the window is realized; that counts as not full screen, so the
    // toggle then requests full screen.
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    const bool fullscreen = surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN);
    if (fullscreen) {
        gtk_window_unfullscreen(GTK_WINDOW(window));
    } else {
        gtk_window_fullscreen(GTK_WINDOW(window));
    }
}

struct Shortcut {
    const char* action;
    // Room for one accelerator and the terminator; a second key for an action needs a larger
    // array.
    const char* keys[2];  // null-terminated list of accelerators
};

// The prefix selects the action map: "app.quit" finds "quit" on the application, "win.close" finds
// "close" on the window. A name that differs from its entry below leaves the key without effect.
constexpr Shortcut shortcuts[] = {
    {"app.quit", {"<Control>q", nullptr}},
    {"win.close", {"<Control>w", nullptr}},
    {"win.toggle-fullscreen", {"F11", nullptr}},
};

} // namespace

void install_shortcuts(GtkApplication* application, GtkApplicationWindow* window) {
    const GActionEntry application_actions[] = {{"quit", quit, nullptr, nullptr, nullptr, {}}};
    const GActionEntry window_actions[] = {
        {"close", close_window, nullptr, nullptr, nullptr, {}},
        {"toggle-fullscreen", toggle_fullscreen, nullptr, nullptr, nullptr, {}},
    };
    g_action_map_add_action_entries(G_ACTION_MAP(application), application_actions,
                                    G_N_ELEMENTS(application_actions), application);
    g_action_map_add_action_entries(G_ACTION_MAP(window), window_actions, G_N_ELEMENTS(window_actions), window);
    for (const Shortcut& shortcut : shortcuts) {
        gtk_application_set_accels_for_action(application, shortcut.action, shortcut.keys);
    }
}

} // namespace corvina::gtk
