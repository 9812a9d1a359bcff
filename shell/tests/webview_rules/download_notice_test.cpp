/*
 * Checks the sentences that tell the user how a download ended: saved, not saved, or saved but not
 * shown in its folder. Each sentence is compared whole, so a change of wording, spacing or
 * punctuation fails here. One test takes its file name from first_free_file_name, to show that the
 * two functions fit together.
 */
#include "core/download_notice.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "core/download_name.hpp"

namespace {

struct NoticeCase {
    std::string_view file_name;
    std::string_view folder;
    std::string_view expected;
};

TEST(DownloadNotice, NamesTheSavedFileAndItsFolderAsTheyAre) {
    const NoticeCase cases[] = {
        {"corvina_hifi.wav", "/home/ana/Downloads", "Saved corvina_hifi.wav in /home/ana/Downloads"},
        {"corvina_hifi (1).wav", "/home/ana/Downloads", "Saved corvina_hifi (1).wav in /home/ana/Downloads"},
        {"corvina_hifi (12).wav", "/home/ana/Saved audio", "Saved corvina_hifi (12).wav in /home/ana/Saved audio"},
        // The label shows plain text: markup in a name stays as it is.
        {"<b>voice</b> & co.wav", "/tmp/x<y", "Saved <b>voice</b> & co.wav in /tmp/x<y"},
        {"Stimme ä.wav", "/home/jürgen/Téléchargements", "Saved Stimme ä.wav in /home/jürgen/Téléchargements"},
    };
    // Names and folders must come through byte for byte, including spaces, parentheses, markup
    // characters and UTF-8 letters.
    for (const auto& [file_name, folder, expected] : cases) {
        EXPECT_EQ(corvina::saved_download_notice(file_name, folder), expected);
    }
}

// The notice names the file by the name it was saved under, the numbered one when the plain one was taken.
TEST(DownloadNotice, NamesTheNumberedFileWhenThePlainNameWasTaken) {
    // The plain name and "(1)" are both taken, so the search has to go on to "(2)", the first
    // candidate for which the callback answers false.
    const std::set<std::string> taken{"corvina_hifi.wav", "corvina_hifi (1).wav"};
    const auto name = corvina::first_free_file_name(
        "corvina_hifi.wav", [&taken](const std::string& candidate) { return taken.contains(candidate); });
    // Stops the test here when no name was found, since the next line dereferences it.
    ASSERT_TRUE(name);
    EXPECT_EQ(corvina::saved_download_notice(*name, "/home/ana/Downloads"),
              "Saved corvina_hifi (2).wav in /home/ana/Downloads");
}

// The reason is expected at the end, after a colon, exactly as it was passed in.
TEST(DownloadNotice, SaysWhyAFileWasNotSavedOrShown) {
    EXPECT_EQ(corvina::failed_download_notice("corvina_hifi.wav", "No space left on device"),
              "Could not save corvina_hifi.wav: No space left on device");
    EXPECT_EQ(corvina::unshown_download_notice("corvina_hifi (1).wav", "no program opens folders"),
              "Cannot show corvina_hifi (1).wav in its folder: no program opens folders");
}

} // namespace
