#pragma once
// A start of Corvina in the desktop session. There is one window per session: a start while Corvina runs hands
// its file (or, without one, just the request to come to the front) to the running window through GApplication
// on the session bus, and ends. Without a session bus every start is a window of its own.
#include <gio/gio.h>

#include <string>
#include <vector>

#include "corvina/result.hpp"

namespace corvina::gtk {

// Unique in the session and opening files; the automation build's every start is a window of its own instead,
// for the WebDriver session that started it, and it opens no files.
GApplicationFlags application_flags(bool controlled_by_automation);

enum class Launch {
    here,       // this process shows the window
    elsewhere,  // another process shows it already and takes this start's request
};

// Registers the application, on the session bus where there is one, before anything of the window is made.
Result<Launch> register_application(GApplication* application);

// The command line that GApplication runs: the program, then the URI of the file to open, if there is one.
// GApplication turns it into an `open` of the file or an `activate`, in this process or in the one that shows
// the window, and sends it there before the run ends. The file is named by its URI, so no argument reads as an
// option, and a relative path has been resolved against this process's working directory, as the user meant.
class LaunchCommandLine {
public:
    explicit LaunchCommandLine(GFile* file);  // nullable: a start without a file
    int count() const { return static_cast<int>(m_texts.size()); }
    char** arguments() { return m_pointers.data(); }

private:
    std::vector<std::string> m_texts;
    std::vector<char*> m_pointers;
};

} // namespace corvina::gtk
