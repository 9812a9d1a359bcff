/*
 * Connects WebKit's automation signals to a view and window that already exist. When a session
 * starts, it is given the application's name and version, and its later request for a web view is
 * answered with the existing one. A close request on the view ends in the window's destruction.
 */
#include "wkg_automation.hpp"

#include <string>

#include "wkg_handles.hpp"

namespace corvina::gtk {

Automation::Automation(WebKitWebContext* context, WebKitWebView* view, GtkWindow* window, const AppContext& app)
    : m_view(view),
      m_window(window),
      m_name(app.config.product_name),
      m_version(app.version),
      m_started(context, "automation-started", G_CALLBACK(on_started), this),
      m_close(view, "close", G_CALLBACK(on_close), this) {}

void Automation::on_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto& automation = *static_cast<Automation*>(self);
    const ApplicationInfoPtr info(webkit_application_info_new());
    webkit_application_info_set_name(info.get(), automation.m_name.c_str());
    webkit_application_info_set_version(info.get(), automation.m_version.major, automation.m_version.minor,
                                        automation.m_version.patch);
    webkit_automation_session_set_application_info(session, info.get());
    // The session first becomes known in this signal, so its handler cannot be connected in the
    // constructor.
    automation.m_session = SignalConnection(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
}

// The session drives the window that is already open.
WebKitWebView* Automation::on_create_web_view(WebKitAutomationSession*, gpointer self) {
    return static_cast<Automation*>(self)->m_view;
}

void Automation::on_close(WebKitWebView*, gpointer self) {
    // WebKit only signals the request; destroying the view is left to its owner.
    gtk_widget_destroy(GTK_WIDGET(static_cast<Automation*>(self)->m_window));
}

} // namespace corvina::gtk
