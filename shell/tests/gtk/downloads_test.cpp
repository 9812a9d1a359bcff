// Downloads the page starts: saved in the user's download folder under the suggested name, never over an
// existing file, never outside the folder, and a failure shown in the window.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>

#include "automated_application.hpp"
#include "core/app_config.hpp"
#include "wait_until.hpp"

namespace corvina::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What the page's download button does: a link to an object URL with a suggested file name.
void download(const std::string& suggested_name, const std::string& content) {
    in_page(R"js(
        const [name, content] = arguments;
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([content], {type: 'audio/wav'}));
        link.download = name;
        document.body.append(link);
        link.click();
        link.remove();
    )js",
            {suggested_name, content});
}

// A file standing where the download folder belongs, for as long as it lives; the folder is back afterwards,
// however the test ends, so that the other tests find it.
class FileInPlaceOfFolder {
public:
    explicit FileInPlaceOfFolder(fs::path folder) : m_folder(std::move(folder)), m_moved_away(m_folder.string() + "-before") {
        fs::rename(m_folder, m_moved_away);
        write_text(m_folder, "not a folder");
    }
    ~FileInPlaceOfFolder() {
        fs::remove(m_folder);
        fs::rename(m_moved_away, m_folder);
    }
    FileInPlaceOfFolder(const FileInPlaceOfFolder&) = delete;
    FileInPlaceOfFolder& operator=(const FileInPlaceOfFolder&) = delete;

private:
    fs::path m_folder;
    fs::path m_moved_away;
};

bool wait_for_file(const fs::path& file, const std::string& content) {
    return wait_until([&] { return fs::exists(file) && read_text(file) == content; }, 20s, 100ms);
}

TEST(Downloads, AreSavedUnderTheSuggestedNameAndNeverOverwrite) {
    const fs::path folder = automated_application().download_folder;
    download("corvina_hifi.wav", "RIFF first result");
    ASSERT_TRUE(wait_for_file(folder / "corvina_hifi.wav", "RIFF first result"));
    download("corvina_hifi.wav", "RIFF second result");
    EXPECT_TRUE(wait_for_file(folder / "corvina_hifi (1).wav", "RIFF second result"));
    EXPECT_EQ(read_text(folder / "corvina_hifi.wav"), "RIFF first result");
}

TEST(Downloads, StayInsideTheDownloadFolder) {
    const fs::path folder = automated_application().download_folder;
    download("../../escape.wav", "RIFF escaping");
    EXPECT_TRUE(wait_for_file(folder / "escape.wav", "RIFF escaping"));
    EXPECT_FALSE(fs::exists(folder.parent_path() / "escape.wav"));
    EXPECT_FALSE(fs::exists(folder.parent_path().parent_path() / "escape.wav"));
}

// Where the window shows the page, from its configured inner size, whatever lies over the page.
Rect configured_page(X11Client& x11, WindowId window) {
    const Rect frame = x11.frame(window);
    const int width = static_cast<int>(app_config.main_window.inner_size.width);
    const int height = static_cast<int>(app_config.main_window.inner_size.height);
    return {frame.x + (frame.width - width) / 2, frame.y + (frame.height - height) / 2, width, height};
}

// The page cannot know that saving failed, so the window says so over the bottom of the page, until the
// user dismisses it.
TEST(Downloads, ThatFailAreReportedInTheWindow) {
    auto& application = automated_application();
    auto& x11 = *application.x11;
    const fs::path folder = application.download_folder;
    // The saves before left the notice that says where their file went; the user closes it first.
    const Rect whole_page = configured_page(x11, application.window);
    if (notice_shown(x11, whole_page)) {
        x11.move_pointer(whole_page.x + whole_page.width - 24, whole_page.y + whole_page.height - 24);
        x11.press_button();
        x11.release_button();
        ASSERT_TRUE(wait_until([&] { return !notice_shown(x11, whole_page); }, 10s)) << "the notice stayed";
    }
    const auto page = wait_for_page(x11, application.window, 30s);
    ASSERT_TRUE(page);
    const Rect bottom{page->x, page->y + page->height - 40, page->width, 40};
    // The notice bar covers the bottom of the page and its own colours there.
    auto message_shown = [&] { return page_colour_share(x11, bottom) < 0.5; };
    ASSERT_FALSE(message_shown()) << "the bottom of the page shows something else than the page";

    // The folder cannot be made: a file stands where it belongs.
    const FileInPlaceOfFolder blocked(folder);
    download("corvina_hifi.wav", "RIFF lost result");

    EXPECT_TRUE(wait_until(message_shown, 20s, 200ms)) << "no failure shown over the bottom of the page";
    save_screenshot(x11, *page, "download-failure.png");
    EXPECT_EQ(read_text(folder), "not a folder");

    // The close button at the message's right end.
    x11.move_pointer(page->x + page->width - 24, page->y + page->height - 24);
    x11.press_button();
    x11.release_button();
    EXPECT_TRUE(wait_until([&] { return !message_shown(); }, 10s, 100ms))
        << "the message stayed after its close button was clicked";
}

} // namespace
} // namespace corvina::testing
