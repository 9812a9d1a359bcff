// Downloads the page starts: saved in the user's download folder under the suggested name, never over an
// existing file, never outside the folder, and a failure shown in the window.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "automated_application.hpp"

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

bool wait_for_file(const fs::path& file, const std::string& content) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(file) && read_text(file) == content) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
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

// The page cannot know that saving failed, so the window says so over the bottom of the page, until the
// user dismisses it.
TEST(Downloads, ThatFailAreReportedInTheWindow) {
    auto& application = automated_application();
    auto& x11 = *application.x11;
    const fs::path folder = application.download_folder;
    const auto page = wait_for_page(x11, application.window, 30s);
    ASSERT_TRUE(page);
    const Rect bottom{page->x, page->y + page->height - 40, page->width, 40};
    // The notice bar covers the bottom of the page and its own colours there.
    auto message_shown = [&] { return page_colour_share(x11, bottom) < 0.5; };
    ASSERT_FALSE(message_shown()) << "the bottom of the page shows something else than the page";

    // The folder cannot be made: a file stands where it belongs.
    const fs::path moved_away = folder.parent_path() / "downloads-before";
    fs::rename(folder, moved_away);
    write_text(folder, "not a folder");
    download("corvina_hifi.wav", "RIFF lost result");

    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!message_shown() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(message_shown()) << "no failure shown over the bottom of the page";
    save_screenshot(x11, *page, "download-failure.png");
    EXPECT_EQ(read_text(folder), "not a folder");

    // The close button at the message's right end.
    x11.move_pointer(page->x + page->width - 24, page->y + page->height - 24);
    x11.press_button();
    x11.release_button();
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(message_shown()) << "the message stayed after its close button was clicked";

    fs::remove(folder);
    fs::rename(moved_away, folder);
}

} // namespace
} // namespace corvina::testing
