/*
 * Remembers when the last automatic reload happened; an end inside the window leaves that time
 * unchanged, so repeated ends don't stretch the window.
 */
#include "page_recovery.hpp"

namespace corvina {

PageRecoveryAction PageRecovery::page_ended(Clock::time_point now) {
    if (m_last_automatic_reload && now - *m_last_automatic_reload < repeat_window) {
        return PageRecoveryAction::ask_the_user;
    }
    m_last_automatic_reload = now;
    return PageRecoveryAction::reload;
}

void PageRecovery::reloaded_by_user() { m_last_automatic_reload.reset(); }

} // namespace corvina
