#pragma once
// What the window says of the page's downloads, which the page cannot know of itself: where a saved file went,
// under the name the shell chose for it, or why a file was not saved.
#include <string>
#include <string_view>

namespace corvina {

// The button of a saved file's notice, which shows the file in the file manager.
inline constexpr std::string_view show_saved_file_label = "Show in Folder";

// "Saved corvina_hifi (1).wav in /home/ana/Downloads": the file's own name, as saved, and its folder.
std::string saved_download_notice(std::string_view file_name, std::string_view folder);

// "Could not save corvina_hifi.wav: " and the reason.
std::string failed_download_notice(std::string_view file_name, std::string_view reason);

// "Cannot show corvina_hifi.wav in its folder: " and the reason, when neither the file manager nor the
// folder's default program could be started.
std::string unshown_download_notice(std::string_view file_name, std::string_view reason);

} // namespace corvina
