#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "core/app_context.hpp"
#include "glib_handles.hpp"

namespace corvina::gtk {

// Lets a WebDriver session drive the main window's web view (the automation test executable only): the
// session is handed the existing view, and closing the view through the session destroys the window.
class Automation {
public:
    Automation(WebKitWebContext* context, WebKitWebView* view, GtkWindow* window, const AppContext& app);

private:
    static void on_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
    static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self);
    static void on_close(WebKitWebView*, gpointer self);

    WebKitWebView* m_view;
    GtkWindow* m_window;
    std::string m_name;
    Version m_version;
    SignalConnection m_started;
    SignalConnection m_close;
    SignalConnection m_session;
};

} // namespace corvina::gtk
