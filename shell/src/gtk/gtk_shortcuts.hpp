#pragma once
#include <gtk/gtk.h>

namespace corvina::gtk {

// The application menu's effects as keys, since the window shows no menu bar: Ctrl+Q quits, Ctrl+W closes
// the window, F11 toggles full screen. Editing keys are left to the focused field.
void install_shortcuts(GtkApplication* application, GtkApplicationWindow* window);

} // namespace corvina::gtk
