/*
 * Turns short text reports from a script in the page into window moves and maximize toggles.
 * Attaching registers the message handler and then adds the script. Each report looks up the
 * view's window afresh, acts on it if it can, and is answered either way.
 */
#include "wkg_drag_region.hpp"

#include <jsc/jsc.h>

#include <string_view>
#include <utility>

#include "shell_scripts.hpp"
#include "wkg_script_messages.hpp"

namespace corvina::gtk {

Result<std::unique_ptr<DragRegion>> DragRegion::attach(WebKitWebView* view) {
    std::unique_ptr<DragRegion> region(new DragRegion(view));
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    // The handler gets the region's heap address, which stays the same when the returned pointer
    // changes hands. It is registered before the script that reports to it is added.
    region->m_message =
        TRY(listen_for_script_messages(content, drag_region_handler, shell_script_world, on_message, region.get()));
    add_world_script(content, drag_region_script, shell_script_world);
    return region;
}

DragRegion::DragRegion(WebKitWebView* view) : m_view(view) {}

GtkWindow* DragRegion::window() const {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(m_view));
    // For a view in no window, GTK returns the topmost widget it does have, possibly the view
    // itself, hence the type check.
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

gboolean DragRegion::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                gpointer self) {
    const auto& region = *static_cast<DragRegion*>(self);
    GCharPtr request(jsc_value_to_string(message));
    const std::string_view what = request ? request.get() : "";
    if (what == "move") {
        region.move_window();
    } else if (what == "toggle-maximize") {
        region.toggle_maximized();
    }
    // Unknown requests get this empty answer too, so the script's promise settles.
    auto done = adopt(jsc_value_new_undefined(jsc_value_get_context(message)));
    webkit_script_message_reply_return_value(reply, done.get());
    return TRUE;
}

void DragRegion::move_window() const {
    GtkWindow* moved = window();
    GdkWindow* surface = moved ? gtk_widget_get_window(GTK_WIDGET(moved)) : nullptr;
    // A window not yet realized has no GDK surface.
    if (!surface) return;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(surface)));
    GdkModifierType buttons{};
    gdk_window_get_device_position(surface, pointer, nullptr, nullptr, &buttons);
    // The report crosses from the web process asynchronously: if the press has ended meanwhile, a move
    // started now would stick to the pointer until the next click.
    if (!(buttons & GDK_BUTTON1_MASK)) return;
    gint root_x = 0;
    gint root_y = 0;
    // The report carries no position, and the drag needs root coordinates, so they are read from
    // the pointer now.
    gdk_device_get_position(pointer, nullptr, &root_x, &root_y);
    gtk_window_begin_move_drag(moved, GDK_BUTTON_PRIMARY, root_x, root_y, GDK_CURRENT_TIME);
}

void DragRegion::toggle_maximized() const {
    GtkWindow* toggled = window();
    if (!toggled || !gtk_window_get_resizable(toggled)) return;
    if (gtk_window_is_maximized(toggled)) {
        gtk_window_unmaximize(toggled);
    } else {
        gtk_window_maximize(toggled);
    }
}

} // namespace corvina::gtk
