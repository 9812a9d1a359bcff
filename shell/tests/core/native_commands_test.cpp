// The dispatcher of the native commands, as the application installs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "core/native_commands.hpp"
#include "recording_responder.hpp"

namespace corvina {
namespace {

using nlohmann::json;
using namespace std::string_literals;
using testing::Answers;
using testing::RecordingResponder;

// Dispatches one call; answers whether it was handled and what was sent.
std::pair<bool, Answers> dispatch(std::string command, InvokeBody body) {
    // Declared before the call, so it outlives the responder that the call holds.
    RecordingResponder recorder;
    Invoke call{.command = std::move(command), .body = std::move(body), .responder = recorder.responder()};
    const bool handled = dispatch_native_command(call);
    // The pair holds its answers by value, so they remain valid after the recorder is destroyed.
    return {handled, recorder.answers()};
}

// Near misses differ in case, length or one character. The name with a trailing NUL has ten
// characters and must not match, though a comparison of C strings would stop after nine and accept
// it.
TEST(DispatchNativeCommand, MatchesNamesExactly) {
    const std::pair<std::string, bool> names[] = {
        {"file_name", true},
        {"read_file_as_base64", true},
        {"File_name", false},
        {"FILE_NAME", false},
        {"file_name ", false},
        {" file_name", false},
        {"file_nam", false},
        {"file_namE", false},
        {"file_name\0"s, false},
        {"read_file_as_base6", false},
        {"read_file_as_base64x", false},
        {"read_file", false},
        {"", false},
        {"plugin:fs|read_file", false},
    };
    for (const auto& [name, handled] : names) {
        // /dev/null is not a directory, so reading this path fails. The read command still counts
        // as handled, with a rejection as its one answer, while file_name needs no file at all.
        const auto [was_handled, answers] = dispatch(name, json{{"path", "/dev/null/nothing"}});
        EXPECT_EQ(was_handled, handled) << '"' << name << '"';
        // An unhandled call must leave the responder unused, because the bridge rejects such a
        // command itself and a second answer would follow.
        EXPECT_EQ(answers.count(), handled ? 1u : 0u) << '"' << name << '"';
    }
}

// Both commands must report the same reasons. Keys match in exact case, so "Path" counts as
// missing, and a "path" nested inside another object is not searched for.
TEST(DispatchNativeCommand, RejectsAPathThatIsNotAString) {
    const std::pair<InvokeBody, std::string> bodies[] = {
        {json::object(), "missing required key `path`"},
        {json{{"Path", "/a"}}, "missing required key `path`"},
        {json{{"path", nullptr}}, "expected a string, found null"},
        {json{{"path", 42}}, "expected a string, found number"},
        {json{{"path", 1.5}}, "expected a string, found number"},
        {json{{"path", true}}, "expected a string, found boolean"},
        {json{{"path", json::array({"/a"})}}, "expected a string, found array"},
        {json{{"path", {{"path", "/a"}}}}, "expected a string, found object"},
        {json("/a"), "expected a JSON object, found string"},
        {json(nullptr), "expected a JSON object, found null"},
        {json::array({"/a"}), "expected a JSON object, found array"},
        {RawBytes{'/', 'a'}, "expected a JSON object, found raw bytes"},
    };
    for (const std::string command : {"file_name", "read_file_as_base64"}) {
        for (const auto& [body, reason] : bodies) {
            const auto [handled, answers] = dispatch(command, body);
            // Bad arguments still count as handled: the name was recognised and the rejection
            // already sent.
            EXPECT_TRUE(handled);
            ASSERT_EQ(answers.rejected.size(), 1u) << command << ": " << reason;
            EXPECT_TRUE(answers.resolved.empty());
            EXPECT_EQ(answers.rejected.front(), "invalid args `path` for command `" + command + "`: " + reason);
        }
    }
}

// A path without a file name resolves to "unknown" rather than being rejected: "a/.." does so,
// just as an empty path does. Additional keys, such as "ignored" here, do no harm.
TEST(DispatchNativeCommand, FileNameAnswersTheNameOrUnknown) {
    const std::pair<std::string, std::string> cases[] = {
        {"/data/voice.wav", "voice.wav"}, {"a/b/", "b"},      {"dir\\name.wav", "dir\\name.wav"},
        {"", "unknown"},                  {"/", "unknown"},   {"a/..", "unknown"},
        {"/no/such/place/x.wav", "x.wav"},
    };
    for (const auto& [path, name] : cases) {
        const auto [handled, answers] = dispatch("file_name", json{{"path", path}, {"ignored", 1}});
        EXPECT_TRUE(handled);
        ASSERT_EQ(answers.resolved.size(), 1u) << path;
        EXPECT_EQ(answers.resolved.front(), json(name)) << path;
        EXPECT_TRUE(answers.rejected.empty());
    }
}

TEST(DispatchNativeCommand, ReadFileAsBase64AnswersTheTextOrTheError) {
    char path[] = "/tmp/corvina-dispatch-XXXXXX";
    // mkstemp writes the chosen name over the X's, which is why the path is a writable array, and
    // creates the file.
    const int descriptor = ::mkstemp(path);
    ASSERT_GE(descriptor, 0);
    ::close(descriptor);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the command reads it.
    std::ofstream(path, std::ios::binary) << "foobar";

    auto [handled, answers] = dispatch("read_file_as_base64", json{{"path", path}});
    EXPECT_TRUE(handled);
    ASSERT_EQ(answers.resolved.size(), 1u);
    // Six bytes encode to eight characters with no padding.
    EXPECT_EQ(answers.resolved.front(), json("Zm9vYmFy"));
    // Removed so that the same path now names nothing and the next call takes the error branch.
    std::remove(path);

    // Replaces the earlier answers as a whole, so the count of rejections starts afresh.
    std::tie(handled, answers) = dispatch("read_file_as_base64", json{{"path", path}});
    EXPECT_TRUE(handled);
    ASSERT_EQ(answers.rejected.size(), 1u);
    EXPECT_EQ(answers.rejected.front(), "Cannot read "s + path + ": No such file or directory (os error 2)");

    // The s suffix keeps all three characters of the path, and the message repeats the NUL as it
    // is. Making it visible is the work of error_text_for_script.
    std::tie(handled, answers) = dispatch("read_file_as_base64", json{{"path", "a\0b"s}});
    ASSERT_EQ(answers.rejected.size(), 1u);
    EXPECT_EQ(answers.rejected.front(), "Cannot read a\0b: file name contained an unexpected NUL byte"s);
}

} // namespace
} // namespace corvina
