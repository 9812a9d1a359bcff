#include "wkg_downloads.hpp"

#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "core/download_name.hpp"
#include "core/download_notice.hpp"
#include "corvina/result.hpp"
#include "gtk_file_manager.hpp"
#include "gtk_notice.hpp"

namespace corvina::gtk {
namespace {

constexpr const char* fallback_folder_name = "Downloads";

std::string download_folder() {
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return folder;
    GCharPtr fallback(g_build_filename(g_get_home_dir(), fallback_folder_name, nullptr));
    return fallback.get();
}

bool path_exists(const std::string& path) {
    GStatBuf status;
    return g_lstat(path.c_str(), &status) == 0;  // a dangling link is taken too
}

// The path to save a download under, or the reason there is none.
Result<std::string> free_destination(const std::string& suggested_name) {
    const std::string folder = download_folder();
    if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) {
        const int error = errno;
        return Error{"cannot create the folder " + folder + ": " + std::strerror(error)};
    }
    // Checked here so that a read-only folder is reported as such, not as WebKit's "Load request cancelled".
    if (g_access(folder.c_str(), W_OK) != 0) {
        const int error = errno;
        return Error{"cannot write to the folder " + folder + ": " + std::strerror(error)};
    }
    auto name = first_free_file_name(plain_file_name(suggested_name), [&folder](const std::string& candidate) {
        GCharPtr path(g_build_filename(folder.c_str(), candidate.c_str(), nullptr));
        return path_exists(path.get());
    });
    if (!name) return Error{"every numbered name is taken in " + folder};
    GCharPtr path(g_build_filename(folder.c_str(), name->c_str(), nullptr));
    return std::string(path.get());
}

// The local path a download was saved to, if it has one.
std::optional<std::string> destination_path(WebKitDownload* download) {
    const char* destination = webkit_download_get_destination(download);
    GCharPtr path(destination ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr);
    if (!path) return std::nullopt;
    return std::string(path.get());
}

// A file-system name as the notice shows it (file names need not be UTF-8; the notice's text must be).
std::string shown_name(const char* name) { return GCharPtr(g_filename_display_name(name)).get(); }

} // namespace

Downloads::Downloads(WebKitWebContext* context, Notice& notice)
    : m_notice(notice),
      m_alive(std::make_shared<Downloads*>(this)),
      m_started(context, "download-started", G_CALLBACK(on_started), this) {}

void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), self);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), self);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), self);
}

gboolean Downloads::on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer self) {
    const std::string suggested = suggested_name ? suggested_name : "";
    auto destination = free_destination(suggested);
    if (!destination) {
        static_cast<Downloads*>(self)->m_notice.show(
            failed_download_notice(plain_file_name(suggested), destination.error()));
        webkit_download_cancel(download);
        return TRUE;
    }
    GCharPtr uri(g_filename_to_uri(destination.value().c_str(), nullptr, nullptr));
    // Never over an existing file: should one appear after the name was chosen, the download fails instead.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

void Downloads::on_failed(WebKitDownload* download, GError* error, gpointer self) {
    // WebKit reports the end of a failed download too: it was not saved.
    g_signal_handlers_disconnect_by_func(download, reinterpret_cast<gpointer>(on_finished), self);
    // A cancelled download was either refused above, with its own notice, or cancelled by the page.
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) return;
    const auto path = destination_path(download);
    const std::string name = path ? shown_name(GCharPtr(g_path_get_basename(path->c_str())).get()) : "the download";
    static_cast<Downloads*>(self)->m_notice.show(failed_download_notice(name, error->message));
}

void Downloads::on_finished(WebKitDownload* download, gpointer self) {
    if (const auto path = destination_path(download)) static_cast<Downloads*>(self)->show_saved_file(*path);
}

void Downloads::show_saved_file(const std::string& path) {
    const std::string name = shown_name(GCharPtr(g_path_get_basename(path.c_str())).get());
    const std::string folder = shown_name(GCharPtr(g_path_get_dirname(path.c_str())).get());
    const std::weak_ptr<Downloads*> alive = m_alive;
    m_notice.show_with_action(
        saved_download_notice(name, folder), std::string(show_saved_file_label),
        [path, name, alive] {
            show_in_file_manager(path, [name, alive](const std::string& reason) {
                if (const auto downloads = alive.lock()) {
                    (*downloads)->m_notice.show(unshown_download_notice(name, reason));
                }
            });
        },
        NoticeKind::outcome);
}

} // namespace corvina::gtk
