#pragma once
// Hands files to the page as drops: files opened from the desktop or the command line land on its drop zone,
// files dropped on the window from another program on the element under the drop point. A file waits until the
// page has loaded; the newest file waits, not every one, so the last file opened is the one the page shows. A
// file on its way to a page that ends or is loaded afresh meanwhile goes to the next page instead.
// The page gets the engine's own File of the file on disk, as from a file chooser, and reads its bytes itself:
// they cross from the file to the page once (shell_scripts.hpp tells how).
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "corvina/result.hpp"
#include "glib_handles.hpp"

namespace corvina::gtk {

struct ScriptOutcome;

// A point of the page, in its CSS pixels from the top-left corner of its viewport.
struct PagePoint {
    double x = 0;
    double y = 0;
};

struct FileToOpen {
    std::string path;  // a local file's path
    std::optional<PagePoint> drop_point;  // where a drop left it; the drop zone when none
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

    // Opens a local file, dropped at `drop_point` when it comes from a drop; a file that is not local, that
    // cannot be read, or whose path the engine could not take, gets the failure report instead.
    void open(GFile* file, std::optional<PagePoint> drop_point = std::nullopt);

private:
    struct Delivery;
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static gboolean on_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self);
    static void on_delivered(GObject* view, GAsyncResult* result, gpointer delivery);
    void page_gone();
    void open(FileToOpen file);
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
    // The file the delivery's script asks for, and the one-time media type its request carries: the only file
    // request the opener answers, once.
    struct HandOver {
        std::string ticket;
        std::string path;
    };
    std::optional<HandOver> m_hand_over;
    SignalConnection m_load_changed;
    SignalConnection m_terminated;
    SignalConnection m_file_chooser;
};

} // namespace corvina::gtk
