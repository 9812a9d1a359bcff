#include "wkg_page_recovery.hpp"

#include <utility>

#include "gtk_notice.hpp"

namespace corvina::gtk {

PageReload::PageReload(WebKitWebView* view, std::string page_address, Notice& notice)
    : m_view(view),
      m_page_address(std::move(page_address)),
      m_notice(notice),
      m_terminated(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this) {}

void PageReload::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                           gpointer self) {
    auto& reload = *static_cast<PageReload*>(self);
    // Only the shell could have asked for this end, and it never does without a reason of its own.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    switch (reload.m_recovery.page_ended(PageRecovery::Clock::now())) {
    case PageRecoveryAction::reload:
        reload.load_page();
        reload.m_notice.show(std::string(page_reloaded_notice));
        break;
    case PageRecoveryAction::ask_the_user:
        reload.m_notice.show_with_action(std::string(page_stopped_again_notice), std::string(reload_button_label),
                                         [&reload] {
                                             reload.m_recovery.reloaded_by_user();
                                             reload.load_page();
                                         });
        break;
    }
}

// Loaded afresh from the own origin, not reloaded: the dead page's address may have been anything.
void PageReload::load_page() { webkit_web_view_load_uri(m_view, m_page_address.c_str()); }

} // namespace corvina::gtk
