#pragma once
// The main window: a GTK window whose whole content is the web view, with the title bar laid over the page.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "core/app_context.hpp"
#include "core/invoke.hpp"
#include "corvina/result.hpp"
#include "glib_handles.hpp"

namespace corvina::gtk {

class PageView;
class Automation;
class Downloads;
class Notice;
class PageReload;

class MainWindow {
public:
    // Creates and shows the window of the configuration's main window record around the page's view.
    static Result<std::unique_ptr<MainWindow>> create(GtkApplication* application, const AppContext& context,
                                                      WebKitWebContext* web_context, const PageView& page,
                                                      bool controlled_by_automation);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Brings the window to the front, for a start of Corvina that found it running.
    void present();
    // Shows `text` in the notice bar.
    void show_notice(const std::string& text);

private:
    MainWindow() = default;
    static void on_destroy(GtkWidget*, gpointer self);

    GtkWindow* m_window = nullptr;  // owned by GTK's list of toplevels; null once destroyed
    WebKitWebView* m_web_view = nullptr;
    SignalConnection m_destroy;
    std::unique_ptr<Notice> m_notice;
    std::unique_ptr<PageReload> m_page_reload;
    std::unique_ptr<Downloads> m_downloads;
    std::unique_ptr<Automation> m_automation;
};

} // namespace corvina::gtk
