/*
 * Follows a page's message through the bridge: its JSON is parsed into a command with arguments,
 * then routed by the caller's window and page to a rejection or to the dispatcher. A recording
 * responder stands at the end and shows what was answered. The routing tests build their messages
 * directly, so a parsing error cannot disturb them.
 */
#include "core/command_bridge.hpp"

#include <gtest/gtest.h>

#include "recording_responder.hpp"

namespace corvina {
namespace {

using nlohmann::json;
using testing::RecordingResponder;

// The callers below each change one value of this one, the page or the window label, so the tests
// show that both are needed for access.
constexpr CallerContext main_page{.window_label = "main", .page_uri = "corvina://localhost/index.html"};
constexpr CallerContext foreign_page{.window_label = "main", .page_uri = "https://example.com/index.html"};
constexpr CallerContext other_window{.window_label = "second", .page_uri = "corvina://localhost/index.html"};

TEST(ParseBridgeMessage, AcceptsCmdWithOptionalArgs) {
    auto message = parse_bridge_message(json{{"cmd", "file_name"}, {"args", {{"path", "/a/b.wav"}}}});
    ASSERT_TRUE(message.has_value()) << message.error();
    EXPECT_EQ(message.value().command, "file_name");
    EXPECT_EQ(std::get<json>(message.value().args), (json{{"path", "/a/b.wav"}}));

    message = parse_bridge_message(json{{"cmd", "file_name"}});
    ASSERT_TRUE(message.has_value()) << message.error();
    // Absent arguments become an empty object, while an explicit null, tested next, stays null.
    // Native commands report the two differently: a missing key for the object, a wrong type for
    // null.
    EXPECT_EQ(std::get<json>(message.value().args), json::object());

    message = parse_bridge_message(json{{"cmd", "x"}, {"args", nullptr}, {"extra", 1}});
    ASSERT_TRUE(message.has_value()) << message.error();
    EXPECT_EQ(std::get<json>(message.value().args), json(nullptr));
}

// Only a string "cmd" makes a message valid. The object holding just "args" fails for lack of it,
// and one holding "command" shows that no similar key is accepted instead.
TEST(ParseBridgeMessage, RejectsOtherShapes) {
    const json shapes[] = {
        json(nullptr), json("file_name"), json(3), json::array({"file_name", json::object()}), json::object(),
        json{{"args", json::object()}}, json{{"cmd", nullptr}}, json{{"cmd", 1}}, json{{"cmd", json::array()}},
        json{{"command", "file_name"}},
    };
    for (const auto& shape : shapes) {
        const auto message = parse_bridge_message(shape);
        ASSERT_FALSE(message.has_value()) << shape;
        EXPECT_EQ(message.error(), "invalid command message: expected {cmd, args} with a string cmd") << shape;
    }
}

// A dispatcher that serves one command, "echo", and records what reached it.
struct EchoDispatcher {
    // Shared with the dispatchers made from this object, so the test can read the calls here
    // although the list is filled inside a std::function that may be copied.
    std::shared_ptr<std::vector<std::string>> seen = std::make_shared<std::vector<std::string>>();
    CommandDispatcher dispatcher() const {
        // Captures the pointer by value, so the list lives as long as any dispatcher does, even if
        // this struct is gone.
        return [seen = seen](Invoke& call) {
            seen->push_back(call.command);
            // False means the command is not known here. The responder is left unused, and the
            // router then sends the "not found" rejection.
            if (call.command != "echo") return false;
            call.responder.resolve(std::get<json>(call.body));
            return true;
        };
    }
};

struct RouteCase {
    CallerContext caller;
    std::string_view command;
    std::optional<std::string_view> rejection;  // nothing: resolved by the dispatcher
    bool reaches_dispatcher;
};

// Built-in names are settled without the dispatcher: a granted one from the main page ends as "not
// found", any other as "not allowed by ACL". Different texts for "plugin:window|inner_size" and
// "plugin:window|close" thus show that the grant was consulted. Other names need only the right
// window and origin before they are dispatched.
TEST(RouteBridgeCall, DecidesAccessThenDispatches) {
    const RouteCase cases[] = {
        {main_page, "plugin:window|inner_size", "Command plugin:window|inner_size not found", false},
        {main_page, "plugin:tray|new", "Command plugin:tray|new not found", false},
        {main_page, "plugin:window|close", "Command plugin:window|close not allowed by ACL", false},
        {foreign_page, "plugin:window|inner_size", "Command plugin:window|inner_size not allowed by ACL", false},
        {other_window, "plugin:window|inner_size", "Command plugin:window|inner_size not allowed by ACL", false},
        {main_page, "echo", std::nullopt, true},
        {main_page, "unknown", "Command unknown not found", true},
        {main_page, "", "Command  not found", true},
        // Native commands read files: only the main window's own page may call them.
        {foreign_page, "echo", "Command echo not allowed by ACL", false},
        {other_window, "echo", "Command echo not allowed by ACL", false},
        {{.window_label = "main", .page_uri = "corvina://localhostevil/"}, "echo", "Command echo not allowed by ACL",
         false},
    };
    for (const auto& [caller, command, rejection, reaches_dispatcher] : cases) {
        // Made anew for each row, so the counts below belong to one call.
        EchoDispatcher echo;
        RecordingResponder recorder;
        const json args{{"path", "x"}};
        route_bridge_call(caller, {.command = std::string(command), .args = args}, echo.dispatcher(),
                          recorder.responder());
        const auto& answers = recorder.answers();
        // Every call gets exactly one answer, whether the router or the dispatcher gives it.
        ASSERT_EQ(answers.count(), 1u) << command << " from " << caller.page_uri;
        if (rejection) {
            ASSERT_EQ(answers.rejected.size(), 1u) << command;
            EXPECT_EQ(answers.rejected.front(), *rejection);
        } else {
            ASSERT_EQ(answers.resolved.size(), 1u) << command;
            EXPECT_EQ(answers.resolved.front(), args);
        }
        // A rejection alone does not prove that access was refused in time; this shows that a
        // refused command never reached the code that would run it.
        EXPECT_EQ(echo.seen->size(), reaches_dispatcher ? 1u : 0u) << command << " from " << caller.page_uri;
    }
}

// Calling an empty std::function throws std::bad_function_call; the expected outcome is the
// ordinary rejection instead.
TEST(RouteBridgeCall, WithoutADispatcherNativeCommandsAreNotFound) {
    RecordingResponder recorder;
    route_bridge_call(main_page, {.command = "file_name", .args = json::object()}, CommandDispatcher{},
                      recorder.responder());
    ASSERT_EQ(recorder.answers().rejected.size(), 1u);
    EXPECT_EQ(recorder.answers().rejected.front(), "Command file_name not found");
}

} // namespace
} // namespace corvina
