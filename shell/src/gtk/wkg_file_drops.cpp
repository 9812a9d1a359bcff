#include "wkg_file_drops.hpp"

#include <jsc/jsc.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>
#include <utility>

#include "shell_scripts.hpp"
#include "wkg_file_opener.hpp"
#include "wkg_script_messages.hpp"

namespace corvina::gtk {
namespace {

// The local files among a drag's URIs: links to other places are the page's own business.
std::vector<std::string> local_file_uris(GtkSelectionData* data) {
    std::vector<std::string> files;
    const GStrvPtr uris(gtk_selection_data_get_uris(data));
    if (!uris) return files;
    for (gchar** uri = uris.get(); *uri; ++uri) {
        if (GCharPtr scheme(g_uri_parse_scheme(*uri)); scheme && std::string_view(scheme.get()) == "file") {
            files.emplace_back(*uri);
        }
    }
    return files;
}

// The page point of the script's report, {x, y}.
std::optional<PagePoint> reported_point(JSCValue* message) {
    GCharPtr text(jsc_value_to_json(message, 0));
    const auto report = nlohmann::json::parse(text ? text.get() : "null", nullptr, false);
    if (!report.is_object() || !report.contains("x") || !report.contains("y") || !report["x"].is_number() ||
        !report["y"].is_number()) {
        return std::nullopt;
    }
    return PagePoint{.x = report["x"].get<double>(), .y = report["y"].get<double>()};
}

} // namespace

Result<std::unique_ptr<FileDrops>> FileDrops::attach(WebKitWebView* view, FileOpener& opener) {
    std::unique_ptr<FileDrops> drops(new FileDrops(view, opener));
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    drops->m_message = TRY(listen_for_script_messages(content, file_drop_handler, shell_script_world, on_message, drops.get()));
    add_world_script(content, file_drop_script, shell_script_world);
    return drops;
}

// Connected ahead of the view's own handlers, which still see every signal: the engine's drag goes on as before.
FileDrops::FileDrops(WebKitWebView* view, FileOpener& opener)
    : m_opener(opener),
      m_data_received(view, "drag-data-received", G_CALLBACK(on_data_received), this),
      m_drop(view, "drag-drop", G_CALLBACK(on_drop), this) {}

// The engine asks for the drag's data when it enters the view; an engine that asked only at the drop gets it
// after the drop, still before it hands the drop to the page.
void FileDrops::on_data_received(GtkWidget*, GdkDragContext* drag, gint, gint, GtkSelectionData* data, guint,
                                 guint, gpointer self) {
    auto& drops = *static_cast<FileDrops*>(self);
    GCharPtr target(gdk_atom_name(gtk_selection_data_get_target(data)));
    if (!target || std::string_view(target.get()) != "text/uri-list") return;
    if (drops.m_dropping_drag.get() == drag) {
        drops.m_dropped_files = local_file_uris(data);
        return;
    }
    drops.m_offering_drag = retain(drag);
    drops.m_offered_files = local_file_uris(data);
}

gboolean FileDrops::on_drop(GtkWidget*, GdkDragContext* drag, gint, gint, guint, gpointer self) {
    auto& drops = *static_cast<FileDrops*>(self);
    drops.m_dropped_files.clear();
    if (drops.m_offering_drag.get() == drag) drops.m_dropped_files = std::move(drops.m_offered_files);
    drops.m_dropping_drag = retain(drag);
    drops.m_offering_drag.reset();
    drops.m_offered_files.clear();
    return FALSE;  // the view performs the drop
}

gboolean FileDrops::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer self) {
    auto& drops = *static_cast<FileDrops*>(self);
    const auto point = reported_point(message);
    // Of several files, the page takes the first, as it does of a drop that carries them.
    if (point && !drops.m_dropped_files.empty()) {
        auto file = adopt(g_file_new_for_uri(drops.m_dropped_files.front().c_str()));
        drops.m_opener.open(file.get(), point);
    }
    drops.m_dropped_files.clear();
    drops.m_dropping_drag.reset();
    auto done = adopt(jsc_value_new_undefined(jsc_value_get_context(message)));
    webkit_script_message_reply_return_value(reply, done.get());
    return TRUE;
}

} // namespace corvina::gtk
