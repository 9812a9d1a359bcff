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
    for (auto& text : m_texts) m_pointers.push_back(text.data());
    m_pointers.push_back(nullptr);
}

Result<FileToOpen> file_to_open(GFile* file) {
    GCharPtr path(g_file_get_path(file));
    if (!path) {
        GCharPtr uri(g_file_get_uri(file));
        return Error{"Cannot open " + std::string(uri.get()) + ": only files on this computer can be opened."};
    }
    // Paths reach the page as text; a name in another encoding could not be passed back to read the file.
    if (!g_utf8_validate(path.get(), -1, nullptr)) {
        GCharPtr shown(g_filename_display_name(path.get()));
        return Error{"Cannot open " + std::string(shown.get()) + ": its path is not valid UTF-8."};
    }
    gboolean uncertain = FALSE;
    GCharPtr content_type(g_content_type_guess(path.get(), nullptr, 0, &uncertain));
    GCharPtr media_type(uncertain ? nullptr : g_content_type_get_mime_type(content_type.get()));
    return FileToOpen{.path = path.get(), .media_type = media_type ? media_type.get() : ""};
}

} // namespace corvina::gtk
