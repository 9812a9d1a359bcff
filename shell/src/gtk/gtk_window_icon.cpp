/*
 * Checks that raw RGBA pixels fill exactly one square icon, then wraps them in a pixbuf that
 * becomes GTK's default window icon.
 */
#include "gtk_window_icon.hpp"

#include <gtk/gtk.h>

#include <string>

#include "core/window_icon.hpp"
#include "glib_handles.hpp"

namespace corvina::gtk {

Result<void> install_default_window_icon(std::span<const std::uint8_t> rgba) {
    constexpr int bytes_per_pixel = 4;
    constexpr std::size_t expected_size = window_icon_size * window_icon_size * bytes_per_pixel;
    // The pixbuf takes its dimensions from window_icon_size, not from the span, so both must agree
    // before it is built.
    if (rgba.size() != expected_size) {
        return Error{"the default window icon holds " + std::to_string(rgba.size()) + " bytes instead of " +
                     std::to_string(expected_size)};
    }
    // The icon data is static, so the pixbuf may point at it without a copy.
    GBytesPtr bytes(g_bytes_new_static(rgba.data(), rgba.size()));
    auto icon = adopt(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, window_icon_size,
                                                window_icon_size, window_icon_size * bytes_per_pixel));
    // GTK takes its own reference, so ours may go at the end of the scope.
    gtk_window_set_default_icon(icon.get());
    return {};
}

} // namespace corvina::gtk
