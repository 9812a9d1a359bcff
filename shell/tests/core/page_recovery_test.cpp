/*
 * Plays histories of page ends against one recovery object each and checks whether it answers with
 * a reload or by asking the user. The object must live through a whole history, because its answer
 * depends on earlier reloads. Times are passed in, so nothing waits.
 */
#include "core/page_recovery.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace corvina {
namespace {

using namespace std::chrono_literals;
using Action = PageRecoveryAction;

struct Ending {
    std::chrono::milliseconds at;  // since the first end
    bool user_reloaded_before = false;
    Action expected;
};

struct History {
    const char* name;
    std::vector<Ending> endings;
};

class PageRecoveryHistory : public ::testing::TestWithParam<History> {};

TEST_P(PageRecoveryHistory, ReloadsOnlyWhenThePageDidNotJustEndAfterAReload) {
    PageRecovery recovery;
    // An hour past the clock's epoch, so no time in a history equals a default time_point.
    const auto start = PageRecovery::Clock::time_point{} + 1h;
    for (const Ending& ending : GetParam().endings) {
        // Reported before the end it precedes, as it clears the earlier reload: the end at 2 s is
        // then answered with a reload although the last was at 0 s.
        if (ending.user_reloaded_before) recovery.reloaded_by_user();
        EXPECT_EQ(recovery.page_ended(start + ending.at), ending.expected) << "end at " << ending.at.count() << " ms";
    }
}

// The window excludes its upper bound: an end 1 ms before it asks the user, one exactly at it
// reloads.
constexpr auto window = std::chrono::duration_cast<std::chrono::milliseconds>(PageRecovery::repeat_window);

INSTANTIATE_TEST_SUITE_P(
    Histories, PageRecoveryHistory,
    ::testing::Values(
        History{"FirstEnd", {{0ms, false, Action::reload}}},
        History{"EndsAgainAtOnce", {{0ms, false, Action::reload}, {500ms, false, Action::ask_the_user}}},
        History{"EndsAgainJustBeforeTheWindowCloses",
                {{0ms, false, Action::reload}, {window - 1ms, false, Action::ask_the_user}}},
        History{"EndsAgainLater", {{0ms, false, Action::reload}, {window, false, Action::reload}}},
        // Ends that were not followed by a reload do not move the window: only the reload counts.
        History{"KeepsEndingQuickly",
                {{0ms, false, Action::reload},
                 {1s, false, Action::ask_the_user},
                 {window + 1ms, false, Action::reload},
                 {window + 2s, false, Action::ask_the_user}}},
        History{"UserReloadsAfterARepeatedEnd",
                {{0ms, false, Action::reload},
                 {1s, false, Action::ask_the_user},
                 {2s, true, Action::reload},
                 {3s, false, Action::ask_the_user}}}),
    [](const ::testing::TestParamInfo<History>& history) { return std::string(history.param.name); });

} // namespace
} // namespace corvina
