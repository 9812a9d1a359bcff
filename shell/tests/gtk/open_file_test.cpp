// Opening an audio file with Corvina from the command line (as the desktop's "Open With" does): the file
// becomes the reference exactly as a drop on the drop zone would make it, a start while Corvina runs hands its
// file to the running window and ends, and a file that cannot be read gets the notice and changes nothing.
// Dragging a file from another program onto the window (a real drag, from a drag source window as a file
// manager offers files) and choosing one in the file chooser load it the same way.
// The shipped executable on a private X display, driven by real input, against a recording speech server; the
// tests that need one window per session give the windows a private session bus.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "application_under_test.hpp"
#include "core/app_config.hpp"
#include "corvina/base64.hpp"
#include "recording_server.hpp"
#include "session_bus.hpp"
#include "virtual_display.hpp"
#include "wait_until.hpp"

namespace corvina::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto start_timeout = 60s;
constexpr auto hand_over_timeout = 20s;
constexpr auto answer_timeout = 20s;

// Part of the page's drop zone, from the page's top-left corner: the hint or the pill of the reference.
constexpr Rect drop_zone{240, 110, 440, 60};

// A recording's bytes as the page must pass them on: a WAV header, then every byte value (NUL and bytes that
// are no text included) over more than one of the shell's read chunks.
std::string recording_bytes(std::uint8_t seed) {
    std::string bytes = "RIFF\x24\x00\x08\x00WAVEfmt ";
    for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>((i * 7 + seed) % 256));
    return bytes;
}

// The bytes a base64 field of a recorded request carries, if it carries valid base64.
std::optional<std::string> decoded_field(const RecordedRequest& request, const char* field) {
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains(field) || !body[field].is_string()) return std::nullopt;
    const auto bytes = base64_decode(body[field].get<std::string>());
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// Types `text` key by key (US layout: letters, digits and the characters of URLs and paths it needs).
void type_text(X11Client& x11, const std::string& text) {
    for (const char character : text) {
        switch (character) {
        case ':': x11.press_keys({"Shift_L", "semicolon"}); break;
        case '/': x11.press_keys({"slash"}); break;
        case '.': x11.press_keys({"period"}); break;
        case ' ': x11.press_keys({"space"}); break;
        case '-': x11.press_keys({"minus"}); break;
        case '_': x11.press_keys({"Shift_L", "minus"}); break;
        default:
            if (std::isupper(static_cast<unsigned char>(character))) {
                x11.press_keys({"Shift_L", std::string(1, static_cast<char>(std::tolower(character)))});
            } else {
                x11.press_keys({std::string(1, character)});
            }
            break;
        }
    }
}

class OpenFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display = std::make_unique<VirtualDisplay>(); }
    static void TearDownTestSuite() { display.reset(); }

    void SetUp() override {
        x11 = std::make_unique<X11Client>(display->name());
        std::filesystem::create_directories(first_directory);
        std::filesystem::create_directories(second_directory);
    }

    EnvironmentChanges environment() const {
        auto changes = application_environment(display->name(), home.path());
        if (bus) changes["DBUS_SESSION_BUS_ADDRESS"] = bus->address();
        return changes;
    }

    // Starts corvina-ui with `arguments` in `directory`; its standard error goes to a file named after `name`.
    std::unique_ptr<ChildProcess> launch(const std::string& name, const std::vector<std::string>& arguments,
                                         const std::filesystem::path& directory) {
        std::vector<std::string> argv{release_executable};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return std::make_unique<ChildProcess>(argv, environment(), home.path() / (name + ".stderr"), directory);
    }

    // Starts the window's process and waits for its window, and for its page unless a notice may hide the
    // page's footer line, by which the page is found: the page is then where it must be in the window.
    void start_window(const std::vector<std::string>& arguments = {}, bool notice_expected = false) {
        first = launch("first", arguments, first_directory);
        const pid_t pid = first->pid();
        const auto found = x11->wait_for_window([pid](pid_t owner) { return owner == pid; }, start_timeout);
        ASSERT_TRUE(found) << "no window appeared; standard error: " << standard_error("first");
        window = *found;
        if (notice_expected) {
            page = centred_page(x11->frame(window));
            return;
        }
        const auto shown = wait_for_page(*x11, window, start_timeout);
        ASSERT_TRUE(shown) << "the page was not drawn";
        page = *shown;
    }

    // The configured inner size, in the middle of the window.
    static Rect centred_page(const Rect& frame) {
        const int width = static_cast<int>(app_config.main_window.inner_size.width);
        const int height = static_cast<int>(app_config.main_window.inner_size.height);
        return {frame.x + (frame.width - width) / 2, frame.y + (frame.height - height) / 2, width, height};
    }

    // A start while the window runs: it must end at once with status 0, having shown no window of its own.
    void start_again_and_expect_hand_over(const std::vector<std::string>& arguments) {
        const int windows_before = x11->shown_window_count();
        const auto second = launch("second", arguments, second_directory);
        EXPECT_EQ(second->wait_for_exit(hand_over_timeout), 0) << standard_error("second");
        EXPECT_EQ(standard_error("second"), "");
        EXPECT_EQ(x11->shown_window_count(), windows_before) << "the second start showed a window";
    }

    // Types the recording server's address into the page and presses Connect, as a user does: the address
    // field is the first control.
    void press_connect() {
        x11->move_pointer(page.x + page.width / 2, page.y + page.height / 2);
        x11->press_keys({"Tab"});
        x11->press_keys({"Control_L", "a"});
        type_text(*x11, server.address(""));
        x11->press_keys({"Tab"});
        x11->press_keys({"Return"});
        ASSERT_TRUE(wait_until([&] { return server.received("/health"); }, answer_timeout))
            << "the page did not ask the speech server";
    }

    void connect_page() {
        ASSERT_NO_FATAL_FAILURE(press_connect());
        // The page's check has two requests; both answered, the page shows the transcript field.
        ASSERT_TRUE(wait_until([&] { return server.received("/v1/asr/status"); }, answer_timeout));
        std::this_thread::sleep_for(500ms);
    }

    // The first request to `path` that reached the server, once one has.
    std::optional<RecordedRequest> request_to(const std::string& path) {
        std::optional<RecordedRequest> found;
        wait_until(
            [&] {
                for (const auto& request : server.requests()) {
                    if (request.path == path && request.method == "POST") found = request;
                }
                return found.has_value();
            },
            answer_timeout);
        return found;
    }

    std::string standard_error(const std::string& name) const {
        return read_text(home.path() / (name + ".stderr"));
    }

    Image drop_zone_look() {
        return x11->capture({page.x + drop_zone.x, page.y + drop_zone.y, drop_zone.width, drop_zone.height});
    }

    // Whether the drop zone comes to show something else than `look` and stays so, drawn by the page (a page
    // that loads afresh is blank a while).
    bool drop_zone_settles_unlike(const Image& look) {
        Image previous = drop_zone_look();
        return wait_until(
            [&] {
                Image now = drop_zone_look();
                const int background = now.count({0, 0, now.width, now.height},
                                                  [](Rgb pixel) { return pixel == page_background; });
                const bool settled = now.pixels == previous.pixels && background > now.width * now.height / 2;
                previous = std::move(now);
                return settled && previous.pixels != look.pixels;
            },
            answer_timeout, 300ms);
    }

    static inline std::unique_ptr<VirtualDisplay> display;
    TemporaryDirectory home;
    TemporaryDirectory files;
    const std::filesystem::path first_directory = files.path() / "first";
    const std::filesystem::path second_directory = files.path() / "second";
    RecordingServer server{{
        {"/health", {R"({"status":"ok"})"}},
        {"/v1/asr/status", {R"({"available":true})"}},
        {"/v1/transcribe", {R"({"text":"a recorded voice","language":"en"})"}},
    }};
    std::unique_ptr<SessionBus> bus;
    std::unique_ptr<X11Client> x11;
    std::unique_ptr<ChildProcess> first;
    WindowId window = 0;
    Rect page{};
};

TEST_F(OpenFile, GivenAtStartItIsTheReferenceThatGenerateSends) {
    const std::string recording = recording_bytes(1);
    write_text(first_directory / "voice.wav", recording);
    ASSERT_NO_FATAL_FAILURE(start_window({"voice.wav"}));
    // No speech server answered the page's first check, so nothing was transcribed; the user connects, types a
    // transcript and a text, and generates: the request carries the file as its reference.
    ASSERT_NO_FATAL_FAILURE(connect_page());
    x11->press_keys({"Tab"});  // the file input of the drop zone
    x11->press_keys({"Tab"});  // the reference's remove button
    x11->press_keys({"Tab"});  // Record (the recording's bytes are no audio, so no waveform follows)
    x11->press_keys({"Tab"});  // the transcript
    type_text(*x11, "a recorded voice");
    x11->press_keys({"Tab"});  // the text
    type_text(*x11, "hello");
    x11->press_keys({"Tab"});  // Generate
    x11->press_keys({"Return"});

    const auto speech = request_to("/v1/speech");
    save_screenshot(*x11, page, "open-file-at-start.png");
    ASSERT_TRUE(speech) << "Generate sent nothing";
    EXPECT_EQ(decoded_field(*speech, "reference_audio_base64"), recording);
    EXPECT_EQ(decoded_field(*speech, "prompt_audio_base64"), recording);
    EXPECT_FALSE(notice_shown(*x11, page));
}

TEST_F(OpenFile, WithoutASessionBusEveryStartIsAWindowOfItsOwn) {
    ASSERT_NO_FATAL_FAILURE(start_window());
    const auto second = launch("second", {}, second_directory);
    const pid_t pid = second->pid();
    EXPECT_TRUE(x11->wait_for_window([pid](pid_t owner) { return owner == pid; }, start_timeout))
        << "the second start showed no window; standard error: " << standard_error("second");
    EXPECT_EQ(second->wait_for_exit(0ms), std::nullopt) << "the second start ended";
}

TEST_F(OpenFile, ASecondStartHandsItsFileToTheRunningWindowAndEnds) {
    bus = std::make_unique<SessionBus>();
    // A file of the same name in the first start's directory: the relative path must be read where the second
    // start was made.
    write_text(first_directory / "voice.wav", recording_bytes(1));
    const std::string recording = recording_bytes(2);
    write_text(second_directory / "voice.wav", recording);
    ASSERT_NO_FATAL_FAILURE(start_window());
    ASSERT_NO_FATAL_FAILURE(connect_page());
    x11->focus_nothing();

    ASSERT_NO_FATAL_FAILURE(start_again_and_expect_hand_over({"voice.wav"}));
    const auto transcription = request_to("/v1/transcribe");
    save_screenshot(*x11, page, "open-file-handed-over.png");
    ASSERT_TRUE(transcription) << "the page did not transcribe the file";
    EXPECT_EQ(decoded_field(*transcription, "audio_base64"), recording);
    EXPECT_TRUE(wait_until([&] { return x11->focused_window() == window; }, 5s))
        << "the window did not come to the front";
    EXPECT_FALSE(notice_shown(*x11, page));
}

// A file that arrives while the page checks its first connection waits for the check, as a user's drop would:
// it is transcribed once the page is connected.
TEST_F(OpenFile, AFileThatArrivesWhileThePageConnectsIsTranscribedOnceConnected) {
    bus = std::make_unique<SessionBus>();
    const std::string recording = recording_bytes(5);
    write_text(second_directory / "voice.wav", recording);
    ASSERT_NO_FATAL_FAILURE(start_window());
    // A speech server that takes its time to say it is there, as one that is busy starting.
    constexpr auto health_delay = 3s;
    server.set_answer("/health", {R"({"status":"ok"})", health_delay});
    ASSERT_NO_FATAL_FAILURE(press_connect());

    const auto asked = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(start_again_and_expect_hand_over({"voice.wav"}));
    ASSERT_LT(std::chrono::steady_clock::now() - asked, health_delay) << "the hand-over came after the check";
    const auto transcription = request_to("/v1/transcribe");
    ASSERT_TRUE(transcription) << "the page did not transcribe the file";
    EXPECT_EQ(decoded_field(*transcription, "audio_base64"), recording);
}

TEST_F(OpenFile, ASecondStartWithoutAFileBringsTheWindowToTheFront) {
    bus = std::make_unique<SessionBus>();
    ASSERT_NO_FATAL_FAILURE(start_window());
    const Image look = drop_zone_look();
    x11->focus_nothing();

    ASSERT_NO_FATAL_FAILURE(start_again_and_expect_hand_over({}));
    EXPECT_TRUE(wait_until([&] { return x11->focused_window() == window; }, 5s))
        << "the window did not come to the front";
    EXPECT_TRUE(drop_zone_look().pixels == look.pixels) << "the drop zone changed";
    EXPECT_EQ(first->wait_for_exit(0ms), std::nullopt) << "the window's process ended";
}

// The file is on its way when the page's process hangs and then ends: the page that is brought back gets it.
TEST_F(OpenFile, AFileOnItsWayWhenThePageEndsReachesThePageBroughtBack) {
    bus = std::make_unique<SessionBus>();
    write_text(second_directory / "voice.wav", recording_bytes(4));
    ASSERT_NO_FATAL_FAILURE(start_window());
    const Image empty_look = drop_zone_look();
    const auto web_process = descendant_named(first->pid(), "WebKitWebProces");
    ASSERT_TRUE(web_process) << "no web process found";

    ASSERT_EQ(kill(*web_process, SIGSTOP), 0);
    ASSERT_NO_FATAL_FAILURE(start_again_and_expect_hand_over({"voice.wav"}));
    std::this_thread::sleep_for(1s);  // the page's process, stopped, cannot take the file meanwhile
    ASSERT_EQ(kill(*web_process, SIGKILL), 0);

    ASSERT_TRUE(wait_until([&] { return descendant_named(first->pid(), "WebKitWebProces") != web_process; }, answer_timeout))
        << "the page was not brought back";
    EXPECT_TRUE(drop_zone_settles_unlike(empty_look)) << "the page brought back does not show the file";
    save_screenshot(*x11, page, "open-file-page-brought-back.png");
}

TEST_F(OpenFile, AFileThatCannotBeReadGetsTheNoticeAndLeavesThePageAsItWas) {
    bus = std::make_unique<SessionBus>();
    std::filesystem::create_directories(second_directory / "a folder.wav");
    ASSERT_EQ(mkfifo((second_directory / "pipe.wav").c_str(), 0600), 0);
    // At start: the page loads, and says nothing of the file, which the notice reports.
    ASSERT_NO_FATAL_FAILURE(start_window({"missing.wav"}, true));
    EXPECT_TRUE(wait_until([&] { return notice_shown(*x11, page); }, answer_timeout)) << "no notice at start";
    const auto close_notice = [&] {
        // The notice's close button, at the right end of the bar. Clicked again while the notice stays: a click
        // while the bar still slides in (GTK 3.24 in Debian 13 animates it) can miss the button.
        const auto closed = wait_until([&] {
            x11->move_pointer(page.x + page.width - 25, page.y + page.height - 23);
            x11->press_button();
            x11->release_button();
            // Gone for good: a capture during a repaint can miss the bar that is still there.
            const auto hidden = [&] { return !notice_shown(*x11, page); };
            return wait_until(hidden, 1s) && holds_for(hidden, 500ms);
        }, 10s);
        ASSERT_TRUE(closed) << "the notice did not close";
    };
    ASSERT_NO_FATAL_FAILURE(close_notice());
    const auto drawn = wait_for_page(*x11, window, start_timeout);
    ASSERT_TRUE(drawn) << "the page was not drawn";
    ASSERT_EQ(std::tie(drawn->x, drawn->y, drawn->width, drawn->height),
              std::tie(page.x, page.y, page.width, page.height))
        << "the page is not in the middle of the window";
    ASSERT_NO_FATAL_FAILURE(connect_page());
    const Image empty_look = drop_zone_look();

    for (const char* unreadable : {"missing.wav", "a folder.wav", "pipe.wav"}) {
        SCOPED_TRACE(unreadable);

        ASSERT_NO_FATAL_FAILURE(start_again_and_expect_hand_over({unreadable}));
        EXPECT_TRUE(wait_until([&] { return notice_shown(*x11, page); }, answer_timeout)) << "no notice";
        EXPECT_TRUE(drop_zone_look().pixels == empty_look.pixels) << "the drop zone changed";
        ASSERT_NO_FATAL_FAILURE(close_notice());
    }
    EXPECT_FALSE(server.received("/v1/transcribe")) << "something was transcribed";

    // The page still takes a file that can be read.
    write_text(second_directory / "voice.wav", recording_bytes(3));
    ASSERT_NO_FATAL_FAILURE(start_again_and_expect_hand_over({"voice.wav"}));
    EXPECT_TRUE(request_to("/v1/transcribe")) << "the page did not transcribe the readable file";
    EXPECT_TRUE(drop_zone_settles_unlike(empty_look)) << "the drop zone does not show the reference";
}

// A file dragged from another program: the drag source stands in for a file manager, at the screen's top-left
// corner, and real pointer input drags from it onto the page. The files live in the test's home folder, which
// the page's sandbox does not show.
class FileDrop : public OpenFile {
protected:
    void SetUp() override {
        OpenFile::SetUp();
        std::filesystem::create_directories(music);
    }

    // Starts the drag source offering `offer` (paths, or --text and a text), and waits for its window.
    void offer(const std::vector<std::string>& offer) {
        std::vector<std::string> argv{CORVINA_FILE_DRAG_SOURCE};
        argv.insert(argv.end(), offer.begin(), offer.end());
        source = std::make_unique<ChildProcess>(argv, environment(), home.path() / "drag-source.stderr");
        const pid_t pid = source->pid();
        ASSERT_TRUE(x11->wait_for_window([pid](pid_t owner) { return owner == pid; }, start_timeout))
            << "the drag source showed no window";
        std::this_thread::sleep_for(300ms);  // mapped is not yet drawn and taking input
    }

    // Presses on the drag source, moves the pointer in small steps to (x, y) of the page, and lets go.
    void drag_to(int x, int y) {
        constexpr int from_x = 100;
        constexpr int from_y = 60;
        constexpr int steps = 40;
        x11->move_pointer(from_x, from_y);
        std::this_thread::sleep_for(100ms);
        x11->press_button();
        for (int step = 1; step <= steps; ++step) {
            x11->move_pointer(from_x + (page.x + x - from_x) * step / steps, from_y + (page.y + y - from_y) * step / steps);
            std::this_thread::sleep_for(20ms);
        }
        for (int wiggle = 0; wiggle < 5; ++wiggle) {  // a drop target answers the drag's last movements first
            x11->move_pointer(page.x + x + wiggle % 2, page.y + y);
            std::this_thread::sleep_for(50ms);
        }
        x11->release_button();
        std::this_thread::sleep_for(100ms);
        rest_pointer();
    }

    // Rests the pointer on the page's bare background, where it changes no element's look.
    void rest_pointer() {
        for (int step = 0; step < 3; ++step) {
            x11->move_pointer(page.x + 50 + step, page.y + page.height / 2);
            std::this_thread::sleep_for(50ms);
        }
    }

    bool transcribed() { return server.received("/v1/transcribe"); }

    const std::filesystem::path music = home.path() / "Music";
    std::unique_ptr<ChildProcess> source;
};

// The middle of the drop zone, and a point of the page's bare background beside it, from the page's corner.
constexpr int drop_zone_middle_x = 460;
constexpr int drop_zone_middle_y = 140;
constexpr int beside_drop_zone_x = 100;

TEST_F(FileDrop, ADraggedFileDroppedOnTheDropZoneIsTheReferenceAndIsTranscribed) {
    const std::string recording = recording_bytes(6);
    write_text(music / "first voice.wav", recording);
    write_text(music / "second voice.wav", recording_bytes(7));
    ASSERT_NO_FATAL_FAILURE(start_window());
    ASSERT_NO_FATAL_FAILURE(connect_page());
    const Image empty_look = drop_zone_look();
    // Two files: the page takes the first.
    ASSERT_NO_FATAL_FAILURE(offer({(music / "first voice.wav").string(), (music / "second voice.wav").string()}));

    drag_to(drop_zone_middle_x, drop_zone_middle_y);
    const auto transcription = request_to("/v1/transcribe");
    save_screenshot(*x11, page, "file-dropped.png");
    ASSERT_TRUE(transcription) << "the page did not transcribe the dropped file";
    EXPECT_EQ(decoded_field(*transcription, "audio_base64"), recording);
    EXPECT_TRUE(drop_zone_settles_unlike(empty_look)) << "the drop zone does not show the reference";
    EXPECT_FALSE(notice_shown(*x11, page));
    std::this_thread::sleep_for(1s);
    int transcriptions = 0;
    for (const auto& request : server.requests()) {
        transcriptions += request.path == "/v1/transcribe" && request.method == "POST";
    }
    EXPECT_EQ(transcriptions, 1) << "the drop was loaded more than once";
}

// Beside the drop zone the page takes no drop: nothing loads, and the window still shows the page, not the file.
TEST_F(FileDrop, ADraggedFileDroppedBesideTheDropZoneLoadsNothingAndNavigatesNowhere) {
    write_text(music / "voice.wav", recording_bytes(8));
    ASSERT_NO_FATAL_FAILURE(start_window());
    ASSERT_NO_FATAL_FAILURE(connect_page());
    const Image empty_look = drop_zone_look();
    ASSERT_NO_FATAL_FAILURE(offer({(music / "voice.wav").string()}));

    drag_to(beside_drop_zone_x, drop_zone_middle_y);
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(transcribed()) << "the file was loaded";
    EXPECT_TRUE(drop_zone_look().pixels == empty_look.pixels) << "the drop zone changed";
    const auto shown = wait_for_page(*x11, window, 5s);
    EXPECT_TRUE(shown) << "the window no longer shows the page";
    EXPECT_FALSE(notice_shown(*x11, page));
}

TEST_F(FileDrop, ADraggedFileThatCannotBeReadGetsTheNoticeAndLeavesThePageAsItWas) {
    std::filesystem::create_directories(music / "a folder.wav");
    ASSERT_NO_FATAL_FAILURE(start_window());
    ASSERT_NO_FATAL_FAILURE(connect_page());
    const Image empty_look = drop_zone_look();
    for (const char* unreadable : {"a folder.wav", "vanished.wav"}) {
        SCOPED_TRACE(unreadable);
        ASSERT_NO_FATAL_FAILURE(offer({(music / unreadable).string()}));

        drag_to(drop_zone_middle_x, drop_zone_middle_y);
        EXPECT_TRUE(wait_until([&] { return notice_shown(*x11, page); }, answer_timeout)) << "no notice";
        save_screenshot(*x11, page, "file-drop-unreadable.png");
        EXPECT_FALSE(transcribed()) << "something was transcribed";
        // The notice's close button, at the right end of the bar.
        x11->move_pointer(page.x + page.width - 25, page.y + page.height - 23);
        x11->press_button();
        x11->release_button();
        ASSERT_TRUE(wait_until([&] { return !notice_shown(*x11, page); }, 10s)) << "the notice did not close";
        rest_pointer();
        EXPECT_TRUE(wait_until([&] { return drop_zone_look().pixels == empty_look.pixels; }, 2s))
            << "the drop zone changed";
        source.reset();
    }
}

// A drag of plain text is the page's business: the shell hands it nothing.
TEST_F(FileDrop, DraggedTextIsLeftToThePage) {
    ASSERT_NO_FATAL_FAILURE(start_window());
    ASSERT_NO_FATAL_FAILURE(connect_page());
    const Image empty_look = drop_zone_look();
    ASSERT_NO_FATAL_FAILURE(offer({"--text", "file:///etc/hostname"}));

    drag_to(drop_zone_middle_x, drop_zone_middle_y);
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(transcribed()) << "something was loaded";
    EXPECT_FALSE(notice_shown(*x11, page));
    EXPECT_TRUE(drop_zone_look().pixels == empty_look.pixels) << "the drop zone changed";
}

// The other way in: a click on the drop zone opens the file chooser, where the path is typed.
TEST_F(FileDrop, AFileChosenAfterAClickOnTheDropZoneIsTranscribed) {
    const std::string recording = recording_bytes(9);
    write_text(music / "chosen.wav", recording);
    ASSERT_NO_FATAL_FAILURE(start_window());
    ASSERT_NO_FATAL_FAILURE(connect_page());
    const int windows_before = x11->shown_window_count();
    x11->move_pointer(page.x + drop_zone_middle_x, page.y + drop_zone_middle_y);
    x11->press_button();
    x11->release_button();
    ASSERT_TRUE(wait_until([&] { return x11->shown_window_count() > windows_before; }, answer_timeout))
        << "no file chooser opened";
    std::this_thread::sleep_for(1s);  // the chooser takes keys once it is drawn

    // A "/" opens the chooser's location field, which takes the rest of the path once it is shown.
    type_text(*x11, "/");
    std::this_thread::sleep_for(1s);
    type_text(*x11, (music / "chosen.wav").relative_path().string());
    std::this_thread::sleep_for(300ms);
    save_screenshot(*x11, {0, 0, VirtualDisplay::width, VirtualDisplay::height}, "file-chooser-path-typed.png");
    x11->press_keys({"Return"});
    const auto transcription = request_to("/v1/transcribe");
    ASSERT_TRUE(transcription) << "the page did not transcribe the chosen file";
    EXPECT_EQ(decoded_field(*transcription, "audio_base64"), recording);
}

// Record, clicked for real in the shipped window: with no microphone on the machine (no sound server in the
// tests) the footer line says so, and no reference is made.
TEST_F(FileDrop, ARealClickOnRecordWithoutAMicrophoneIsAnsweredInTheFooterLineAndLoadsNothing) {
    constexpr int record_x = 236;  // Record, under the empty drop zone
    constexpr int record_y = 244;
    ASSERT_NO_FATAL_FAILURE(start_window());
    ASSERT_NO_FATAL_FAILURE(connect_page());
    const Image empty_look = drop_zone_look();
    const Rect footer{page.x + 10, page.y + page.height - 18, 400, 14};
    const Image footer_before = x11->capture(footer);

    x11->move_pointer(page.x + record_x, page.y + record_y);
    x11->press_button();
    x11->release_button();
    rest_pointer();
    // The sound system answers at once, or is given up after ten seconds.
    EXPECT_TRUE(wait_until([&] { return x11->capture(footer).pixels != footer_before.pixels; }, 15s))
        << "the footer line did not change";
    save_screenshot(*x11, page, "record-without-microphone.png");
    EXPECT_TRUE(drop_zone_look().pixels == empty_look.pixels) << "the drop zone changed";
    EXPECT_FALSE(transcribed()) << "something was loaded";
    EXPECT_FALSE(notice_shown(*x11, page));
}

} // namespace
} // namespace corvina::testing
