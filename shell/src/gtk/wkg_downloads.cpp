#include "wkg_downloads.hpp"

#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/download_name.hpp"
#include "corvina/result.hpp"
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

std::string failure_text(const std::string& name, const std::string& reason) {
    return "Could not save " + name + ": " + reason;
}

} // namespace

Downloads::Downloads(WebKitWebContext* context, Notice& notice)
    : m_notice(notice), m_started(context, "download-started", G_CALLBACK(on_started), this) {}

void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), self);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), self);
}

gboolean Downloads::on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer self) {
    const std::string suggested = suggested_name ? suggested_name : "";
    auto destination = free_destination(suggested);
    if (!destination) {
        static_cast<Downloads*>(self)->m_notice.show(failure_text(plain_file_name(suggested), destination.error()));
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
    // A cancelled download was either refused above, with its own notice, or cancelled by the page.
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) return;
    const char* destination = webkit_download_get_destination(download);
    GCharPtr path(destination ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr);
    GCharPtr name(path ? g_path_get_basename(path.get()) : g_strdup("the download"));
    static_cast<Downloads*>(self)->m_notice.show(failure_text(name.get(), error->message));
}

} // namespace corvina::gtk
