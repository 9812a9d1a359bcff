#pragma once
#include <webkit2/webkit2.h>

#include "glib_handles.hpp"

namespace corvina::gtk {

class Notice;

// Saves the page's downloads in the user's download folder under the suggested name, never over an
// existing file, and shows on `notice` when a download could not be saved.
class Downloads {
public:
    Downloads(WebKitWebContext* context, Notice& notice);

private:
    static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer self);
    static void on_failed(WebKitDownload* download, GError* error, gpointer self);

    Notice& m_notice;
    SignalConnection m_started;
};

} // namespace corvina::gtk
