#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "corvina/result.hpp"
#include "glib_handles.hpp"

namespace corvina::gtk {

class FileOpener;

// Gives the page the files dropped on the window from another program, which WebKitGTK itself withholds
// from the page (listed with the other workarounds in wkg_workarounds.hpp).
// The view stays the drag's destination: the page sees the drag move, and takes or leaves the drop, as the
// engine delivers them. The shell reads the local files the drag offers (text/uri-list with file: URIs); when
// the page takes the drop without files, a script of the shell's own script world reports where, and the
// first file goes to the page through the file opener, dropped at that point.
class FileDrops {
public:
    static Result<std::unique_ptr<FileDrops>> attach(WebKitWebView* view, FileOpener& opener);

private:
    FileDrops(WebKitWebView* view, FileOpener& opener);
    static void on_data_received(GtkWidget*, GdkDragContext* drag, gint x, gint y, GtkSelectionData* data,
                                 guint info, guint time, gpointer self);
    static gboolean on_drop(GtkWidget*, GdkDragContext* drag, gint x, gint y, guint time, gpointer self);
    static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer self);

    FileOpener& m_opener;
    // The drag whose local files are known, and those files' URIs, in the order offered.
    GObjectPtr<GdkDragContext> m_offering_drag;
    std::vector<std::string> m_offered_files;
    // The last drop on the view, and its local files, until the page says where it took that drop.
    GObjectPtr<GdkDragContext> m_dropping_drag;
    std::vector<std::string> m_dropped_files;
    SignalConnection m_data_received;
    SignalConnection m_drop;
    SignalConnection m_message;
};

} // namespace corvina::gtk
