#pragma once
#include <gtk/gtk.h>

#include <string>

namespace corvina::gtk {

// A one-line message over the bottom of the window, for what the page cannot report itself
// (a download the shell failed to save). The user dismisses it.
class Notice {
public:
    explicit Notice(GtkOverlay* overlay);
    void show(const std::string& text);

private:
    GtkWidget* m_bar;    // owned by the overlay
    GtkWidget* m_label;  // owned by the bar
};

} // namespace corvina::gtk
