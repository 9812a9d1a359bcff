// A result saved for real: a pointer click on the page's download button in the window saves the file without
// asking, and the notice bar says where it went, by the name it was saved under, with a button that shows it in
// the file manager (or, with none on the session bus, opens its folder with the folder's default program).
// The automation build on a private display and session bus; WebDriver only brings the page to a result, as
// the user's connect, drop and Generate would, against a recording speech server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "application_under_test.hpp"
#include "corvina/base64.hpp"
#include "recording_server.hpp"
#include "session_bus.hpp"
#include "virtual_display.hpp"
#include "wait_until.hpp"
#include "webdriver_session.hpp"

namespace corvina::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto answer_timeout = 20s;

// A short WAV: the result the speech server answers, and what a save must write.
std::string result_wav() {
    constexpr std::uint32_t samples = 1600;
    const auto little = [](std::uint32_t value, int bytes) {
        std::string text;
        for (int i = 0; i < bytes; ++i) text.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
        return text;
    };
    std::string wav = "RIFF" + little(36 + samples * 2, 4) + "WAVEfmt " + little(16, 4) + little(1, 2) +
                      little(1, 2) + little(16000, 4) + little(32000, 4) + little(2, 2) + little(16, 2) + "data" +
                      little(samples * 2, 4);
    for (std::uint32_t i = 0; i < samples; ++i) wav += little((i * 37) % 2000, 2);
    return wav;
}

std::string base64_of(const std::string& bytes) {
    return base64_encode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Connects the page to the server, drops a reference on the drop zone, types both texts and presses Generate,
// through the page's own controls, and resolves once the page shows its result.
constexpr const char* bring_page_to_result = R"js(
    const [address, done] = arguments;
    const $ = (id) => document.getElementById(id);
    const settled = (what, test) => new Promise((resolve, reject) => {
        const started = Date.now();
        const poll = () => test() ? resolve() : Date.now() - started > 15000
            ? reject(new Error(`timed out waiting for ${what}; footer: ${$('foot').textContent}`)) : setTimeout(poll, 50);
        poll();
    });
    (async () => {
        await settled('the first check', () => $('status').textContent !== 'Connecting…');
        $('apiUrl').value = address;
        document.querySelector('button[onclick="connect()"]').click();
        await settled('the connection', () => $('status').textContent.startsWith('Connected'));
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array([82, 73, 70, 70, 0, 0, 0, 0])], 'voice.wav', { type: 'audio/wav' }));
        $('dropZone').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer }));
        for (const [id, text] of [['transcript', 'a recorded voice'], ['text', 'Save me.']]) {
            $(id).value = text;
            $(id).dispatchEvent(new Event('input', { bubbles: true }));
        }
        await settled('Generate', () => !$('gen').disabled);
        $('gen').click();
        await settled('the result', () => $('foot').textContent === 'Done ✓');
        return true;
    })().then(done, (error) => done(String(error)));
)js";

// The download button's middle in the page's CSS pixels, scrolled into view first.
constexpr const char* download_button_middle = R"js(
    const button = document.querySelector('.dl');
    button.scrollIntoView({ block: 'center' });
    const box = button.getBoundingClientRect();
    return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];
)js";

// Records where the page next takes a pointer press, in its CSS pixels from the top.
constexpr const char* record_presses = R"js(
    window.presses = [];
    document.addEventListener('pointerdown', (event) => window.presses.push(Math.round(event.clientY)), true);
    return true;
)js";

class SavedDownload : public ::testing::Test {
protected:
    static void SetUpTestSuite() { running = std::make_unique<Running>(); }
    static void TearDownTestSuite() { running.reset(); }

    // Each test begins with an empty download folder, so that the first save gets the plain name, and with no
    // notice left from the test before.
    void SetUp() override {
        ASSERT_TRUE(running->page) << "the page did not reach a result: " << running->setup_error;
        for (const auto& entry : fs::directory_iterator(folder())) fs::remove_all(entry.path());
        if (notice_shown(x11(), page())) {
            click(page().x + page().width - 25, page().y + page().height - 23);  // its close button
            ASSERT_TRUE(wait_until([&] { return !notice_shown(x11(), page()); }, 10s));
        }
    }

    struct Running {
        Running();
        VirtualDisplay display;
        TemporaryDirectory home;
        SessionBus bus;
        RecordingServer server;
        std::unique_ptr<WebDriverSession> session;
        std::unique_ptr<X11Client> x11;
        std::optional<Rect> page;
        std::string setup_error;
    };

    static fs::path folder() { return running->home.path() / "Saved audio"; }
    static fs::path folder_opener_record() { return running->home.path() / "folder-opener.calls"; }
    static X11Client& x11() { return *running->x11; }
    static const Rect& page() { return *running->page; }

    static void click(int x, int y, int times = 1) {
        x11().move_pointer(x, y);
        std::this_thread::sleep_for(100ms);
        for (int time = 0; time < times; ++time) {
            x11().press_button();
            x11().release_button();
        }
        std::this_thread::sleep_for(100ms);
    }

    // A real click on the page's download button.
    static void click_download_button() {
        const auto middle = running->session->execute(download_button_middle);
        ASSERT_TRUE(middle.is_array()) << middle.dump();
        std::this_thread::sleep_for(300ms);  // the scroll drawn
        click(page().x + middle[0].get<int>(), page().y + middle[1].get<int>());
    }

    static bool saved(const std::string& name) {
        static const std::string wav = result_wav();
        return wait_until([&] { return fs::exists(folder() / name) && read_text(folder() / name) == wav; },
                          answer_timeout, 100ms);
    }

    // What the notice bar says, read as a user copies it: a triple click on its text selects all of it.
    static std::optional<std::string> notice_text() {
        std::optional<std::string> text;
        wait_until(
            [&] {
                click(page().x + 40, page().y + page().height - 23, 3);
                text = x11().primary_selection(2s);
                return text.has_value();
            },
            10s, 200ms);
        return text;
    }

    // The notice's button, left of its close button at the right end of the bar.
    static void click_notice_button() { click(page().x + page().width - 95, page().y + page().height - 23); }

    static std::vector<std::string> lines_of(const fs::path& file) {
        std::vector<std::string> lines;
        if (!fs::exists(file)) return lines;
        std::string text = read_text(file);
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    }

    // A local path as a file: URI, every byte but the unreserved ones and "/" percent-encoded.
    static std::string file_uri(const fs::path& path) {
        static constexpr char hex[] = "0123456789ABCDEF";
        std::string uri = "file://";
        for (const char c : path.string()) {
            const auto byte = static_cast<unsigned char>(c);
            if (std::isalnum(byte) || std::string_view("-._~/").find(c) != std::string_view::npos) {
                uri += c;
            } else {
                uri += {'%', hex[byte >> 4], hex[byte & 15]};
            }
        }
        return uri;
    }

    static inline std::unique_ptr<Running> running;
};

// The desktop's default program for folders, a stand-in that writes down what it was given.
void install_folder_opener(const fs::path& home, const fs::path& record) {
    const fs::path opener = home / "folder-opener";
    write_text(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record.string() + "'\n");
    fs::permissions(opener, fs::perms::owner_all);
    fs::create_directories(home / "data" / "applications");
    write_text(home / "data" / "applications" / "corvina-test-folder-opener.desktop",
               "[Desktop Entry]\nType=Application\nName=Folder opener\nExec=" + opener.string() +
                   " %u\nMimeType=inode/directory;\nNoDisplay=true\n");
    write_text(home / "config" / "mimeapps.list",
               "[Default Applications]\ninode/directory=corvina-test-folder-opener.desktop\n");
}

SavedDownload::Running::Running()
    : server({{"/health", {R"({"status":"ok"})"}},
              {"/v1/asr/status", {R"({"available":false})"}},
              {"/v1/speech", {R"({"audio_base64":")" + base64_of(result_wav()) +
                              R"(","backend":"test","device":"cpu","sample_rate":16000})"}}}) {
    auto environment = application_environment(display.name(), home.path());
    environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
    const fs::path downloads = home.path() / "Saved audio";
    fs::create_directories(downloads);
    write_text(home.path() / "config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + downloads.string() + "\"\n");
    install_folder_opener(home.path(), home.path() / "folder-opener.calls");
    session = std::make_unique<WebDriverSession>(automation_executable, environment);
    x11 = std::make_unique<X11Client>(display.name());
    const pid_t driver = session->driver_pid();
    const auto window = x11->wait_for_window([driver](pid_t owner) { return parent_of(owner) == driver; }, 60s);
    if (!window) {
        setup_error = "no window";
        return;
    }
    const auto outcome = session->execute_async(bring_page_to_result, {server.address("")});
    if (outcome != true) {
        setup_error = outcome.dump();
        return;
    }
    page = wait_for_page(*x11, *window, 30s);
    if (!page) setup_error = "the page was not found on the screen";
}

TEST_F(SavedDownload, EachSaveIsNamedInTheNoticeByTheNameItWasSavedUnder) {
    ASSERT_FALSE(notice_shown(x11(), page()));

    ASSERT_NO_FATAL_FAILURE(click_download_button());
    ASSERT_TRUE(saved("corvina_hifi.wav")) << "the click saved nothing";
    ASSERT_TRUE(wait_until([&] { return notice_shown(x11(), page()); }, answer_timeout)) << "no notice";
    save_screenshot(x11(), page(), "download-saved.png");
    EXPECT_EQ(notice_text(), "Saved corvina_hifi.wav in " + folder().string());

    ASSERT_NO_FATAL_FAILURE(click_download_button());
    ASSERT_TRUE(saved("corvina_hifi (1).wav")) << "the second click saved nothing";
    EXPECT_EQ(notice_text(), "Saved corvina_hifi (1).wav in " + folder().string());
    EXPECT_EQ(read_text(folder() / "corvina_hifi.wav"), result_wav()) << "the first file was changed";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names.size(), 2u) << "other files were left in the folder";
}

// The bar takes the clicks of what it draws, no more: the Download button and the player just above it stay
// the page's (GtkOverlay once sized the bar for its label wrapped at its narrowest, many lines high).
TEST_F(SavedDownload, ThePageJustAboveTheNoticeStillTakesClicks) {
    ASSERT_NO_FATAL_FAILURE(click_download_button());
    ASSERT_TRUE(saved("corvina_hifi.wav"));
    ASSERT_TRUE(wait_until([&] { return notice_shown(x11(), page()); }, answer_timeout)) << "no notice";
    ASSERT_EQ(running->session->execute(record_presses), true);
    // Beside the page's column, where nothing else takes the press; 70 and 140 px above the window's bottom
    // edge, over a bar about 45 px high.
    for (const int above_bottom : {70, 140}) click(page().x + 20, page().y + page().height - above_bottom);
    const auto presses = running->session->execute("return window.presses;");
    ASSERT_TRUE(presses.is_array()) << presses.dump();
    EXPECT_EQ(presses.size(), 2u) << "the page took these presses only: " << presses.dump();
}

TEST_F(SavedDownload, TheNoticeShowsTheFileInTheFileManagerOrElseOpensItsFolder) {
    const fs::path shown_items = running->home.path() / "file-manager.calls";
    {
        const ChildProcess file_manager({CORVINA_FILE_MANAGER_STAND_IN, shown_items.string()},
                                        {{"DBUS_SESSION_BUS_ADDRESS", running->bus.address()}});
        ASSERT_TRUE(wait_until([&] { return fs::exists(shown_items); }, answer_timeout))
            << "the file manager stand-in did not take its name on the bus";

        ASSERT_NO_FATAL_FAILURE(click_download_button());
        ASSERT_TRUE(saved("corvina_hifi.wav"));
        ASSERT_EQ(notice_text(), "Saved corvina_hifi.wav in " + folder().string());
        click_notice_button();
        EXPECT_TRUE(wait_until([&] { return !lines_of(shown_items).empty(); }, answer_timeout))
            << "the file manager was not asked to show the file";
        EXPECT_EQ(lines_of(shown_items), std::vector<std::string>{file_uri(folder() / "corvina_hifi.wav")});
        EXPECT_TRUE(wait_until([&] { return !notice_shown(x11(), page()); }, 10s)) << "the notice stayed";
        EXPECT_FALSE(fs::exists(folder_opener_record())) << "the folder was opened as well";
    }

    // No file manager on the bus any more: the folder opens with its default program.
    ASSERT_NO_FATAL_FAILURE(click_download_button());
    ASSERT_TRUE(saved("corvina_hifi (1).wav"));
    ASSERT_EQ(notice_text(), "Saved corvina_hifi (1).wav in " + folder().string());
    click_notice_button();
    EXPECT_TRUE(wait_until([&] { return !lines_of(folder_opener_record()).empty(); }, answer_timeout))
        << "the folder was not opened";
    // GIO hands a program the local folder by its path or by its URI, as the program's desktop entry allows.
    const auto opened = lines_of(folder_opener_record());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0] == folder().string() || opened[0] == file_uri(folder())) << opened[0];
    EXPECT_EQ(lines_of(shown_items).size(), 1u);
}

} // namespace
} // namespace corvina::testing
