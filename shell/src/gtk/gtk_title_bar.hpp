#pragma once
#include <gtk/gtk.h>

#include "core/app_config.hpp"

namespace corvina::gtk {

// Lays the title bar over the content instead of above it: the window's own title bar is hidden, and its
// buttons and title float over the top strip of the overlay's main child. Only the buttons take clicks;
// the rest of the strip belongs to the page.
void lay_title_bar_over(GtkWindow* window, GtkOverlay* overlay, const WindowConfig& config);

} // namespace corvina::gtk
