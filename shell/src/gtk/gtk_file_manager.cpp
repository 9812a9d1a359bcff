/*
 * Asks the session bus's file manager to select a file and falls back to launching the folder's
 * default program. The work is a chain of asynchronous GLib calls: the bus connection, the
 * ShowItems call and, when either fails, the folder launch. One heap-allocated request travels
 * along as the callbacks' user data: each callback takes ownership at once, then releases it to
 * the next step or frees it on return. The callbacks need a running main loop.
 */
#include "gtk_file_manager.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

#include "glib_handles.hpp"

namespace corvina::gtk {
namespace {

constexpr const char* file_manager_name = "org.freedesktop.FileManager1";
constexpr const char* file_manager_path = "/org/freedesktop/FileManager1";
// Long enough for a file manager that the bus starts on demand.
constexpr int file_manager_timeout_ms = 10000;

// Both URIs are made before the chain starts, so the fallback has no conversion left that could
// fail.
struct ShowRequest {
    std::string file_uri;
    std::string folder_uri;
    std::function<void(const std::string&)> report_failure;
};

using ShowRequestPtr = std::unique_ptr<ShowRequest>;

void on_folder_opened(GObject*, GAsyncResult* result, gpointer data) {
    const ShowRequestPtr request(static_cast<ShowRequest*>(data));
    GError* raw_error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &raw_error)) {
        request->report_failure(error_message(GErrorPtr(raw_error), "the folder could not be opened"));
    }
}

void open_folder(ShowRequestPtr request) {
    // Through the display's launch context, so the program that opens comes to the front with its start-up
    // notification.
    auto context = adopt(G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(gdk_display_get_default())));
    // A copy, because the order of arguments is unspecified: request.release() could empty the
    // pointer before request->folder_uri was read in the same call.
    const std::string folder = request->folder_uri;
    g_app_info_launch_default_for_uri_async(folder.c_str(), context.get(), nullptr, on_folder_opened,
                                            request.release());
}

void on_items_shown(GObject* bus, GAsyncResult* result, gpointer data) {
    ShowRequestPtr request(static_cast<ShowRequest*>(data));
    GError* raw_error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw_error);
    if (reply) {
        g_variant_unref(reply);
        return;
    }
    const GErrorPtr no_file_manager(raw_error);  // none on the bus: the folder's default program instead
    open_folder(std::move(request));
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    ShowRequestPtr request(static_cast<ShowRequest*>(data));
    GError* raw_error = nullptr;
    auto bus = adopt(g_bus_get_finish(result, &raw_error));
    if (!bus) {
        const GErrorPtr no_bus(raw_error);
        open_folder(std::move(request));
        return;
    }
    // Borrows the request's string; g_variant_new copies it into the message, so the request can
    // move on to the callback.
    const gchar* uris[] = {request->file_uri.c_str(), nullptr};
    g_dbus_connection_call(bus.get(), file_manager_name, file_manager_path, file_manager_name, "ShowItems",
                           g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           file_manager_timeout_ms, nullptr, on_items_shown, request.release());
}

} // namespace

void show_in_file_manager(const std::string& path, std::function<void(const std::string& reason)> report_failure) {
    GCharPtr file_uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    GCharPtr folder(g_path_get_dirname(path.c_str()));
    GCharPtr folder_uri(g_filename_to_uri(folder.get(), nullptr, nullptr));
    // A relative path ends here, as g_filename_to_uri takes only absolute ones. This failure is
    // reported before the function returns, later ones from the main loop.
    if (!file_uri || !folder_uri) {
        report_failure("its path cannot be given to another program");
        return;
    }
    auto* request = new ShowRequest{file_uri.get(), folder_uri.get(), std::move(report_failure)};
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, request);
}

} // namespace corvina::gtk
