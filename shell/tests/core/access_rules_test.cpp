/*
 * Checks the grant list and the two questions asked about a command name: whether it is a built-in
 * operation, and whether a given window and page may run it. The first test pins the list itself;
 * the decision table then tries names from inside and outside it against window labels and page
 * addresses. The tests keep no state between them, so each can run alone.
 */
#include "core/access_rules.hpp"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

namespace corvina {
namespace {

TEST(GrantList, HoldsTheDefaultSetOfEachModule) {
    // A set drops repeats, so 85 is the number of distinct names. It equals the sum of the module
    // counts below, so a repeated entry would leave this size alone but push one module's count
    // too high.
    const std::set<std::string_view> unique(granted_operations.begin(), granted_operations.end());
    EXPECT_EQ(unique.size(), 85u);

    // Group 1 is the module. Underscores may only stand between runs of lower-case letters, so
    // "plugin:window|inner_size" fits and counts for "window".
    const std::regex shape("plugin:([a-z]+)\\|([a-z]+(_[a-z]+)*)");
    std::map<std::string, int> per_module;
    for (const auto operation : granted_operations) {
        std::cmatch match;
        // Stops the test on a mismatch, because the groups read below hold a module name only
        // after a full match.
        ASSERT_TRUE(std::regex_match(operation.data(), operation.data() + operation.size(), match, shape))
            << operation;
        ++per_module[match[1].str()];
    }
    const std::map<std::string, int> expected{{"app", 7},   {"event", 4},     {"image", 4}, {"menu", 21},
                                              {"path", 7},  {"resources", 1}, {"tray", 11}, {"webview", 4},
                                              {"window", 26}};
    // Map equality compares the keys too, so an operation of a module not listed here fails as
    // well as a wrong count.
    EXPECT_EQ(per_module, expected);
}

struct AccessCase {
    std::string_view operation;
    std::string_view label;
    std::string_view page;
    bool allowed;
};

TEST(AccessDecision, GrantedOperationsForTheMainWindowOnTheOwnOriginOnly) {
    const AccessCase cases[] = {
        {"plugin:window|inner_size", "main", "corvina://localhost/index.html", true},
        {"plugin:window|inner_size", "main", "corvina://localhost", true},
        {"plugin:window|inner_size", "main", "corvina://localhost/?q=1#top", true},
        {"plugin:window|is_maximized", "main", "corvina://localhost/index.html", true},
        {"plugin:tray|new", "main", "corvina://localhost/index.html", true},
        {"plugin:app|version", "main", "corvina://localhost/index.html", true},
        {"plugin:resources|close", "main", "corvina://localhost/index.html", true},
        // Outside the grant.
        {"plugin:window|close", "main", "corvina://localhost/index.html", false},
        {"plugin:window|set_position", "main", "corvina://localhost/index.html", false},
        {"plugin:window|start_dragging", "main", "corvina://localhost/index.html", false},
        {"plugin:window|inner_size ", "main", "corvina://localhost/index.html", false},
        {"plugin:Window|inner_size", "main", "corvina://localhost/index.html", false},
        {"plugin:shell|open", "main", "corvina://localhost/index.html", false},
        // Another window.
        {"plugin:window|inner_size", "Main", "corvina://localhost/index.html", false},
        {"plugin:window|inner_size", "main ", "corvina://localhost/index.html", false},
        {"plugin:window|inner_size", "", "corvina://localhost/index.html", false},
        {"plugin:window|inner_size", "other", "corvina://localhost/index.html", false},
        // Another origin.
        {"plugin:window|inner_size", "main", "https://example.com/", false},
        {"plugin:window|inner_size", "main", "corvina://localhostevil/", false},
        {"plugin:window|inner_size", "main", "corvina://localhost.evil.com/", false},
        {"plugin:window|inner_size", "main", "corvina://localhost:1/", false},
        {"plugin:window|inner_size", "main", "corvina://other/", false},
        {"plugin:window|inner_size", "main", "about:blank", false},
        {"plugin:window|inner_size", "main", "", false},
    };
    for (const auto& [operation, label, page, allowed] : cases) {
        EXPECT_EQ(builtin_operation_allowed(operation, {.window_label = label, .page_uri = page}), allowed)
            << operation << " from \"" << label << "\" at " << page;
    }
}

// Only the "plugin:" prefix counts, in exact case: "plugin:anything" is built in although it names
// no operation and could not be in the grant list.
TEST(AccessDecision, BuiltinOperationsAreTheOnesNamedByTheirModule) {
    EXPECT_TRUE(is_builtin_operation("plugin:window|inner_size"));
    EXPECT_TRUE(is_builtin_operation("plugin:anything"));
    EXPECT_FALSE(is_builtin_operation("read_file_as_base64"));
    EXPECT_FALSE(is_builtin_operation("Plugin:window|inner_size"));
    EXPECT_FALSE(is_builtin_operation(""));
}

} // namespace
} // namespace corvina
