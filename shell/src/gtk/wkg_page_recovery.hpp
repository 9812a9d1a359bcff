#pragma once
// Brings the page back when the web process behind it ends: WebKit starts no new one by itself and keeps the
// dead page's last frame on screen, where typing and clicks do nothing.
#include <webkit2/webkit2.h>

#include <string>

#include "core/page_recovery.hpp"
#include "glib_handles.hpp"

namespace corvina::gtk {

class Notice;

class PageReload {
public:
    PageReload(WebKitWebView* view, std::string page_address, Notice& notice);
    PageReload(const PageReload&) = delete;
    PageReload& operator=(const PageReload&) = delete;

private:
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
    void load_page();

    WebKitWebView* m_view;
    std::string m_page_address;
    Notice& m_notice;
    PageRecovery m_recovery;
    SignalConnection m_terminated;
};

} // namespace corvina::gtk
