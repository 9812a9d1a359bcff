// The command bridge as the page uses it: window.webkit.messageHandlers.corvina.postMessage({cmd, args}).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "automated_application.hpp"
#include "core/command_arguments.hpp"
#include "core/command_bridge.hpp"

namespace corvina::testing {
namespace {

// Posts `message` (made by the script `make_message` from the test's argument) and answers how the call ended.
nlohmann::json post(const std::string& make_message, const nlohmann::json& argument) {
    // The message is built inside the page because script arguments cross as JSON, which could not
    // carry a value such as a Uint8Array. Both outcomes come back as plain objects, since an Error
    // would lose its message on the way.
    return in_page(R"js(
        const [argument, makeMessage] = arguments;
        const message = new Function('argument', makeMessage)(argument);
        try {
            return {resolved: await window.webkit.messageHandlers.corvina.postMessage(message)};
        } catch (error) {
            return {rejected: error.message, isError: error instanceof Error};
        }
    )js",
                   {argument, make_message});
}

// Serves the cases whose message is an ordinary command; the others bring a script of their own.
constexpr const char* command_message = "return {cmd: argument.cmd, args: argument.args};";

struct Call {
    const char* name;
    // Body of a JavaScript function that receives the argument below and returns the message to
    // post.
    std::string make_message;
    nlohmann::json argument;
    nlohmann::json outcome;  // {"resolved": value} or {"rejected": text}
};

class BridgeCall : public ::testing::TestWithParam<Call> {};

TEST_P(BridgeCall, EndsAsTheCommandAnswers) {
    auto ended = post(GetParam().make_message, GetParam().argument);
    if (ended.contains("rejected")) {
        EXPECT_EQ(ended["isError"], true) << "a rejection is an Error";
        // Checked just above and then removed, so that the expected outcomes need to hold only the
        // text.
        ended.erase("isError");
    }
    EXPECT_EQ(ended, GetParam().outcome);
}

std::string file_holding(const std::string& bytes) {
    // Static because the files are written while the table of cases is built, before any test
    // runs; an ordinary local folder would be deleted before the page could ask for the file.
    static TemporaryDirectory folder;
    // The name comes from the length alone, "file-4" for "Man!", so contents used side by side
    // need different lengths.
    const auto path = folder.path() / ("file-" + std::to_string(bytes.size()));
    write_text(path, bytes);
    return path.string();
}

nlohmann::json call(const std::string& command, const nlohmann::json& args) {
    // Braced pairs that start with a string become a JSON object, here {"cmd": ..., "args": ...}.
    return {{"cmd", command}, {"args", args}};
}

nlohmann::json rejected(const std::string& text) { return {{"rejected", text}}; }

// Some expected errors come from calling string_argument or parse_bridge_message directly, so
// those cases check that the text reaches the page unchanged, whatever its wording. The paths with
// a NUL are given with their length, 6, because the string would otherwise end at the NUL. Command
// names are matched exactly: the trailing space in "read_file_as_base64 " makes it unknown, and
// the error repeats it, hence two spaces before "not found". A command can also be refused in two
// ways, as outside the grant or as granted but without anything to serve it.
INSTANTIATE_TEST_SUITE_P(
    Calls, BridgeCall,
    ::testing::Values(
        Call{"FileName", command_message, call("file_name", {{"path", "/data/voice.wav"}}),
             {{"resolved", "voice.wav"}}},
        Call{"FileNameOfNothing", command_message, call("file_name", {{"path", "/"}}), {{"resolved", "unknown"}}},
        Call{"FileAsBase64", command_message, call("read_file_as_base64", {{"path", file_holding("Man!")}}),
             {{"resolved", "TWFuIQ=="}}},
        Call{"MissingFile", command_message, call("read_file_as_base64", {{"path", "/nonexistent/voice.wav"}}),
             rejected("Cannot read /nonexistent/voice.wav: No such file or directory (os error 2)")},
        // The page receives the whole text either way: a NUL crosses in an answer, and shows as the symbol
        // for NUL in an error text, which the webview would otherwise end at the NUL.
        Call{"FileNameHoldingNul", command_message, call("file_name", {{"path", std::string("/x/a\0b", 6)}}),
             {{"resolved", std::string("a\0b", 3)}}},
        Call{"ErrorTextHoldingNul", command_message,
             call("read_file_as_base64", {{"path", std::string("/x/a\0b", 6)}}),
             rejected("Cannot read /x/a\u2400b: file name contained an unexpected NUL byte")},
        Call{"ArgumentOfTheWrongType", command_message, call("file_name", {{"path", 7}}),
             rejected(string_argument(nlohmann::json{{"path", 7}}, "file_name", "path").error())},
        // Binary data crosses as an object of its bytes, which holds no path.
        Call{"BinaryArguments", "return {cmd: 'file_name', args: new Uint8Array([1, 2, 3])};", nullptr,
             rejected(string_argument(nlohmann::json{{"0", 1}, {"1", 2}, {"2", 3}}, "file_name", "path").error())},
        Call{"GrantedButUnserved", command_message, call("plugin:tray|new", nlohmann::json::object()),
             rejected("Command plugin:tray|new not found")},
        Call{"OutsideTheGrant", command_message, call("plugin:window|close", nlohmann::json::object()),
             rejected("Command plugin:window|close not allowed by ACL")},
        Call{"UnknownCommand", command_message, call("read_file_as_base64 ", {{"path", "/"}}),
             rejected("Command read_file_as_base64  not found")},
        Call{"NotACommandMessage", "return argument;", 42, rejected(parse_bridge_message(42).error())}),
    [](const ::testing::TestParamInfo<Call>& call_info) { return std::string(call_info.param.name); });

TEST(Bridge, OffersThePageNothingElseOfTheShell) {
    // The handler's type is asked for by name, while the globals are found by listing the window's
    // own properties, so an unexpected one shows up by its name in the failure. The pattern
    // ignores case.
    const auto seen = in_page(R"js(
        const handlers = window.webkit.messageHandlers;
        return {bridge: typeof handlers.corvina, dragHelper: typeof handlers.windowDrag,
                shellGlobals: Object.getOwnPropertyNames(window).filter((name) => /corvina|shell|ipc|invoke/i.test(name))};
    )js");
    // Finding the bridge proves that the handlers can be seen from here, which gives the
    // "undefined" below its meaning.
    EXPECT_EQ(seen["bridge"], "object");
    EXPECT_EQ(seen["dragHelper"], "undefined");
    EXPECT_EQ(seen["shellGlobals"], nlohmann::json::array());
}

} // namespace
} // namespace corvina::testing
