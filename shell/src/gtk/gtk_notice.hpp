#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "glib_handles.hpp"

namespace corvina::gtk {

enum class NoticeKind {
    problem,  // something failed or went wrong
    outcome,  // what became of something the user did (where a download went)
};

// A one-line message over the bottom of the window, for what the page cannot report itself (a download the
// shell failed to save or where it saved one, a page that stopped). The user dismisses it.
class Notice {
public:
    explicit Notice(GtkOverlay* overlay);
    void show(const std::string& text, NoticeKind kind = NoticeKind::problem);
    // The same, with one button that runs `action` and closes the notice.
    void show_with_action(const std::string& text, const std::string& button_label, std::function<void()> action,
                          NoticeKind kind = NoticeKind::problem);

private:
    static void on_response(GtkInfoBar* bar, gint response, gpointer self);
    static gboolean place_bar(GtkOverlay* overlay, GtkWidget* child, GdkRectangle* place, gpointer self);

    GtkWidget* m_content; // the overlay's main child (the page), owned by the overlay
    GtkWidget* m_bar;     // owned by the overlay
    GtkWidget* m_label;   // owned by the bar
    GtkWidget* m_button;  // owned by the bar
    std::function<void()> m_action;
    SignalConnection m_response;
    SignalConnection m_placement;
};

} // namespace corvina::gtk
