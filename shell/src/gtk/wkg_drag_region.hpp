#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "corvina/result.hpp"
#include "glib_handles.hpp"

namespace corvina::gtk {

// Moves the window when the user drags the page's declared drag region, which WebKitGTK itself ignores
// (listed with the other workarounds in wkg_workarounds.hpp).
// A script of the shell, in a script world of its own that the page cannot see, finds the region in the
// page's style sheets and reports the start of a drag; the window then follows the pointer.
class DragRegion {
public:
    // The window that moves is the one the view is in when the drag starts.
    static Result<std::unique_ptr<DragRegion>> attach(WebKitWebView* view);

private:
    explicit DragRegion(WebKitWebView* view);
    GtkWindow* window() const;
    static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer self);
    void move_window() const;
    void toggle_maximized() const;

    WebKitWebView* m_view;
    SignalConnection m_message;
};

} // namespace corvina::gtk
