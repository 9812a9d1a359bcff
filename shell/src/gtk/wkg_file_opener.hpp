#pragma once
// Hands files opened from the desktop or the command line to the page, as drops on its drop zone. A file waits
// until the page has loaded; the newest file waits, not every one, so the last file opened is the one the page
// shows. A file on its way to a page that ends or is loaded afresh meanwhile goes to the next page instead.
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "glib_handles.hpp"

namespace corvina::gtk {

struct ScriptOutcome;

struct FileToOpen {
    std::string path;        // a local file's path
    std::string media_type;  // guessed from its name; empty when unknown, as a browser leaves it
};

class FileOpener {
public:
    // Says why an opened file did not reach the page (it cannot be read, say).
    using FailureReport = std::function<void(const std::string& text)>;

    // Listens to the view's page loads from now on: made before the view loads its page.
    FileOpener(WebKitWebView* view, FailureReport report_failure);
    ~FileOpener();
    FileOpener(const FileOpener&) = delete;
    FileOpener& operator=(const FileOpener&) = delete;

    void open(FileToOpen file);

private:
    struct Delivery;
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static void on_delivered(GObject* view, GAsyncResult* result, gpointer delivery);
    void page_gone();
    void deliver_pending();
    void delivered(const FileToOpen& file, unsigned page_generation, ScriptOutcome outcome);

    WebKitWebView* m_view;
    FailureReport m_report_failure;
    // Deliveries still running when the opener dies find it gone through this token.
    std::shared_ptr<FileOpener*> m_alive;
    bool m_page_ready = false;
    unsigned m_page_generation = 0;  // counts the pages the view has started or lost
    std::optional<FileToOpen> m_pending;
    bool m_delivering = false;
    SignalConnection m_load_changed;
    SignalConnection m_terminated;
};

} // namespace corvina::gtk
