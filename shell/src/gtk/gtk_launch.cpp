/*
 * Settles whether this process or a running one shows the window, and builds the argument vector
 * for GApplication's run.
 */
#include "gtk_launch.hpp"

#include <string>

#include "glib_handles.hpp"

namespace corvina::gtk {

GApplicationFlags application_flags(bool controlled_by_automation) {
    return controlled_by_automation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_HANDLES_OPEN;
}

Result<Launch> register_application(GApplication* application) {
    // Without a session bus, GApplication registers quietly as an instance of its own.
    GError* raw_error = nullptr;
    if (!g_application_register(application, nullptr, &raw_error)) {
        return Error{"cannot register on the session bus: " + error_message(GErrorPtr(raw_error), "unknown reason")};
    }
    return g_application_get_is_remote(application) ? Launch::elsewhere : Launch::here;
}

LaunchCommandLine::LaunchCommandLine(GFile* file) : m_texts{"corvina-ui"} {
    if (file) m_texts.emplace_back(GCharPtr(g_file_get_uri(file)).get());
    // Pointers are taken once m_texts has stopped growing, since a reallocation can move the
    // characters. With a file, count() is 2 while m_pointers holds 3 entries, the last one null.
    for (auto& text : m_texts) m_pointers.push_back(text.data());
    m_pointers.push_back(nullptr);
}

} // namespace corvina::gtk
