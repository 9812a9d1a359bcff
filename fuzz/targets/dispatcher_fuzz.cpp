// Any command name with any JSON or raw-byte arguments through the native command dispatcher: it answers
// false and sends nothing for every other name, and exactly one right answer for its two commands.
// `file_name` is checked against a plain reading of the file-name rule, `read_file_as_base64` against
// GLib's reading and encoding of the same file. Reads stay inside a small folder made at start.
#include <fuzzer/FuzzedDataProvider.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "core/native_commands.hpp"

namespace {

// Keeps every answer in a list rather than the latest one, so that a second answer to the same
// call is noticed.
struct Answers {
    std::vector<nlohmann::json> resolved;
    std::vector<std::string> rejected;
};

// The file-name rule, written out piece by piece.
std::optional<std::string> expected_file_name(std::string_view path) {
    // `last` tells what the path ends in, and `name` counts only when that is Name. "a/." still
    // ends in "a", since a later "." is ignored, while "a/..", "." and "/" have no file name.
    enum class Last { Nothing, Root, CurrentDirectory, Parent, Name } last = Last::Nothing;
    std::string_view name;
    const bool rooted = path.starts_with('/');
    if (rooted) last = Last::Root;
    bool first_piece = true;
    std::size_t start = 0;
    // With `<=` the piece after a trailing slash is read too, as an empty one that is skipped.
    // When no slash is left, `end` becomes the size and `start` moves one past it, which ends the
    // loop.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const auto piece = path.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        if (piece == ".") {
            if (first_piece && !rooted) last = Last::CurrentDirectory;
        } else if (piece == "..") {
            last = Last::Parent;
        } else {
            last = Last::Name;
            name = piece;
        }
        first_piece = false;
    }
    if (last != Last::Name) return std::nullopt;
    return std::string(name);
}

// Paths that could leave the fixture folder (to devices, /proc or large system files) are not read.
bool stays_in_fixtures(std::string_view path) {
    // Relative paths resolve inside the fixture folder because it is the working directory. The
    // second test is wider than the parent rule: it also turns away a name such as "a..b".
    return !path.starts_with('/') && path.find("..") == std::string_view::npos;
}

std::optional<std::string> glib_base64_of_file(const std::string& path) {
    gchar* contents = nullptr;
    gsize length = 0;
    // On failure GLib allocates no contents, so the early return has nothing to free.
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return std::nullopt;
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(contents), length);
    std::string text(encoded);
    g_free(encoded);
    g_free(contents);
    return text;
}

// Clean-up removes just these names, so a new fixture file must be listed here too, or the folder
// is not empty and cannot be removed.
constexpr const char* fixture_files[] = {"empty", "one", "all-bytes"};
std::string fixture_folder;

void remove_fixture_folder() {
    for (const char* name : fixture_files) g_remove((fixture_folder + "/" + name).c_str());
    g_rmdir((fixture_folder + "/folder").c_str());
    g_rmdir(fixture_folder.c_str());
}

void make_fixture_folder() {
    gchar* folder = g_dir_make_tmp("corvina-dispatch-fuzz-XXXXXX", nullptr);
    // Without the change of directory, relative reads would land wherever the fuzzer was started,
    // so the run ends.
    if (!folder || chdir(folder) != 0) std::abort();
    fixture_folder = folder;
    // Registered once the folder's path is stored, since the handler builds its paths from it. The
    // string was constructed before main, so it is destroyed only after the handler has run.
    std::atexit(remove_fixture_folder);
    std::string all_bytes;
    for (int value = 0; value < 256; ++value) all_bytes.push_back(char(value));
    g_file_set_contents("empty", "", 0, nullptr);
    g_file_set_contents("one", "x", 1, nullptr);
    // The length is passed because the contents start with a zero byte, which would end them as a
    // C string.
    g_file_set_contents("all-bytes", all_bytes.data(), gssize(all_bytes.size()), nullptr);
    g_mkdir("folder", 0700);
    g_free(folder);
}

} // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    make_fixture_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The order of these calls decides how an input is split; changing it gives saved inputs
    // another meaning.
    const bool raw_body = input.ConsumeBool();
    std::string command = input.ConsumeRandomLengthString(32);
    const auto rest = input.ConsumeRemainingBytes<std::uint8_t>();

    // A raw body leaves `path` empty, so both commands are then expected to refuse the call.
    corvina::InvokeBody body = corvina::RawBytes(rest);
    std::optional<std::string> path;
    if (!raw_body) {
        auto json = nlohmann::json::parse(rest.begin(), rest.end(), nullptr, false);
        // Returning -1 tells libFuzzer to keep the input out of its corpus.
        if (json.is_discarded()) return -1;  // not a JSON text: nothing the bridge would pass on
        // The path is copied out here because the JSON is moved into the body below. One that is
        // not a string counts as missing.
        if (json.is_object() && json.contains("path") && json["path"].is_string())
            path = json["path"].get<std::string>();
        body = std::move(json);
    }
    const bool is_file_name = command == "file_name";
    const bool is_read = command == "read_file_as_base64";
    if (is_read && path && !stays_in_fixtures(*path)) return -1;

    // Both callbacks hold a share, so the lists live as long as either callback does.
    auto answers = std::make_shared<Answers>();
    corvina::Invoke call{
        .command = command,
        .body = std::move(body),
        .responder = {.resolve = [answers](const nlohmann::json& value) { answers->resolved.push_back(value); },
                      .reject = [answers](const std::string& text) { answers->rejected.push_back(text); }}};
    const bool handled = corvina::dispatch_native_command(call);

    FUZZ_CHECK(handled == (is_file_name || is_read));
    // Counted as soon as the dispatcher returns, so a handled command must have answered by then.
    FUZZ_CHECK(answers->resolved.size() + answers->rejected.size() == (handled ? 1u : 0u));
    if (!handled) return 0;
    if (!path) {
        FUZZ_CHECK(answers->rejected.size() == 1);
        FUZZ_CHECK(answers->rejected[0].find("`path`") != std::string::npos);
        FUZZ_CHECK(answers->rejected[0].find(command) != std::string::npos);
        return 0;
    }
    if (is_file_name) {
        FUZZ_CHECK(answers->resolved.size() == 1);
        // Paths without a file name, such as "/" or "..", are answered with "unknown" and not with
        // a rejection.
        FUZZ_CHECK(answers->resolved[0] == nlohmann::json(expected_file_name(*path).value_or("unknown")));
        return 0;
    }
    // GLib takes a C string and would stop at a zero byte, reading "one" for "one\0x". Such a path
    // must be rejected, so GLib is not asked.
    const auto expected = path->find('\0') == std::string::npos ? glib_base64_of_file(*path) : std::nullopt;
    if (expected) {
        FUZZ_CHECK(answers->resolved.size() == 1);
        FUZZ_CHECK(answers->resolved[0] == nlohmann::json(*expected));
    } else {
        FUZZ_CHECK(answers->rejected.size() == 1);
        // Only the start is compared; the reason after the colon is left open.
        FUZZ_CHECK(answers->rejected[0].starts_with("Cannot read " + *path + ": "));
    }
    return 0;
}
