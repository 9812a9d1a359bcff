#pragma once
// Showing a saved file to the user in the desktop's file manager.
#include <functional>
#include <string>

namespace corvina::gtk {

// Opens the folder of the local file at `path` with the file selected, through the file manager's
// org.freedesktop.FileManager1 interface on the session bus; where no file manager answers there, opens the
// folder with its default program instead. `report_failure` gets the reason when neither could be done. The
// file goes as a URI in a D-Bus message or a launch, never through a shell.
void show_in_file_manager(const std::string& path, std::function<void(const std::string& reason)> report_failure);

} // namespace corvina::gtk
