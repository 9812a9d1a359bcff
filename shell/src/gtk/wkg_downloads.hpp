#pragma once
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "glib_handles.hpp"

namespace corvina::gtk {

class Notice;

// Saves the page's downloads in the user's download folder under the suggested name, never over an
// existing file, without asking, and says on `notice` where each saved file went, with a button that shows it
// in the file manager, or why a download could not be saved.
class Downloads {
public:
    Downloads(WebKitWebContext* context, Notice& notice);
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

private:
    static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer self);
    static void on_failed(WebKitDownload* download, GError* error, gpointer self);
    static void on_finished(WebKitDownload* download, gpointer self);
    void show_saved_file(const std::string& path);

    Notice& m_notice;
    // The file manager answers after a while: by then the window, with its notice, may be gone.
    std::shared_ptr<Downloads*> m_alive;
    SignalConnection m_started;
};

} // namespace corvina::gtk
