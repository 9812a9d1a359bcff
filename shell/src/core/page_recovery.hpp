#pragma once
// What the window does when the process that runs its page ends: it loads the page afresh and says so. A page
// that ends again soon after such a reload would only end again: it is not reloaded then, and the user decides.
#include <chrono>
#include <optional>
#include <string_view>

namespace corvina {

enum class PageRecoveryAction {
    reload,        // load the page afresh and tell the user it was reloaded
    ask_the_user,  // tell the user the page stopped again and offer a reload
};

inline constexpr std::string_view page_reloaded_notice = "The page stopped unexpectedly and was reloaded.";
inline constexpr std::string_view page_stopped_again_notice =
    "The page stopped again soon after it was reloaded, so it was not reloaded once more.";
inline constexpr std::string_view reload_button_label = "Reload";

class PageRecovery {
public:
    using Clock = std::chrono::steady_clock;
    // A page that ends within this time after an automatic reload is not reloaded again by itself.
    static constexpr std::chrono::seconds repeat_window{10};

    PageRecoveryAction page_ended(Clock::time_point now);
    // The user asked for the page again: the next end counts as a first one.
    void reloaded_by_user();

private:
    std::optional<Clock::time_point> m_last_automatic_reload;
};

} // namespace corvina
