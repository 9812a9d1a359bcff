#include "wkg_file_opener.hpp"

#include <jsc/jsc.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <random>
#include <string>
#include <utility>

#include "core/own_origin.hpp"
#include "core/read_file.hpp"
#include "shell_scripts.hpp"

namespace corvina::gtk {

// The script's answer, or the error that took its place; collected whatever becomes of them.
struct ScriptOutcome {
    GObjectPtr<JSCValue> answer;
    GErrorPtr error;
};

// Owned by the running call, not by the opener, which may die first. It keeps the file so that a
// lost delivery can be queued again.
struct FileOpener::Delivery {
    std::weak_ptr<FileOpener*> opener;
    FileToOpen file;
    unsigned page_generation;
};

namespace {

// What the page needs of a file, or the notice text that says why it cannot be opened.
Result<FileToOpen> file_to_open(GFile* file, std::optional<PagePoint> drop_point) {
    GCharPtr path(g_file_get_path(file));
    if (!path) {
        GCharPtr uri(g_file_get_uri(file));
        return Error{"Cannot open " + std::string(uri.get()) + ": only files on this computer can be opened."};
    }
    // The engine takes the path as text; a name in another encoding would name another file.
    if (!g_utf8_validate(path.get(), -1, nullptr)) {
        GCharPtr shown(g_filename_display_name(path.get()));
        return Error{"Cannot open " + std::string(shown.get()) + ": its path is not valid UTF-8."};
    }
    // Checked here, where the window can say so: the page says nothing of a file it cannot read.
    TRY(check_file_readable(path.get()));
    return FileToOpen{.path = path.get(), .drop_point = drop_point};
}

// A media type no page asks for by chance and none can guess: 128 random bits.
std::string random_ticket() {
    std::random_device random;
    std::string ticket = "application/x-corvina-file-";
    for (int part = 0; part < 4; ++part) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(random()));
        ticket += hex;
    }
    return ticket;
}

GVariant* script_arguments(const std::string& ticket, const FileToOpen& file) {
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "ticket", g_variant_new_string(ticket.c_str()));
    // The drop point as {x, y}; without one, {} and the drop zone takes the file. (Arguments can be numbers,
    // texts and dictionaries only.)
    GVariantBuilder point;
    g_variant_builder_init(&point, G_VARIANT_TYPE_VARDICT);
    if (file.drop_point) {
        g_variant_builder_add(&point, "{sv}", "x", g_variant_new_double(file.drop_point->x));
        g_variant_builder_add(&point, "{sv}", "y", g_variant_new_double(file.drop_point->y));
    }
    g_variant_builder_add(&arguments, "{sv}", "point", g_variant_builder_end(&point));
    return g_variant_builder_end(&arguments);
}

// Whether a file request asks for exactly the one media type `ticket`, as only the opener's script asks.
bool asks_for(WebKitFileChooserRequest* request, const std::string& ticket) {
    const gchar* const* types = webkit_file_chooser_request_get_mime_types(request);
    return types && types[0] && types[1] == nullptr && ticket == types[0] &&
           !webkit_file_chooser_request_get_select_multiple(request);
}

ScriptOutcome finish_script(GObject* view, GAsyncResult* result) {
    GError* error = nullptr;
    auto answer = adopt(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error));
    return {std::move(answer), GErrorPtr(error)};
}

} // namespace

FileOpener::FileOpener(WebKitWebView* view, FailureReport report_failure)
    : m_view(view),
      m_report_failure(std::move(report_failure)),
      m_alive(std::make_shared<FileOpener*>(this)),
      m_load_changed(view, "load-changed", G_CALLBACK(on_load_changed), this),
      m_terminated(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this),
      m_file_chooser(view, "run-file-chooser", G_CALLBACK(on_file_chooser), this) {}

FileOpener::~FileOpener() = default;

void FileOpener::open(GFile* file, std::optional<PagePoint> drop_point) {
    auto opened = file_to_open(file, drop_point);
    if (opened) {
        open(std::move(opened).value());
    } else {
        m_report_failure(opened.error());
    }
}

// Replaces a file that still waits; one already on its way is not called back.
void FileOpener::open(FileToOpen file) {
    m_pending = std::move(file);
    deliver_pending();
}

void FileOpener::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto& opener = *static_cast<FileOpener*>(self);
    if (event == WEBKIT_LOAD_STARTED) {
        opener.page_gone();
    } else if (event == WEBKIT_LOAD_FINISHED) {
        opener.m_page_ready = true;
        opener.deliver_pending();
    }
}

void FileOpener::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
    static_cast<FileOpener*>(self)->page_gone();
}

void FileOpener::page_gone() {
    m_page_ready = false;
    ++m_page_generation;
    m_hand_over.reset();
}

// Ahead of the view's own handler, which shows the file chooser: every request but the delivery's goes on to it.
gboolean FileOpener::on_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer self) {
    auto& opener = *static_cast<FileOpener*>(self);
    if (!opener.m_hand_over || !asks_for(request, opener.m_hand_over->ticket)) return FALSE;
    const HandOver hand_over = std::move(*opener.m_hand_over);
    opener.m_hand_over.reset();
    // Only the own page gets the file; the delivery's script then reports that the file did not arrive.
    const char* page = webkit_web_view_get_uri(view);
    if (page && is_own_origin_address(page)) {
        const gchar* files[] = {hand_over.path.c_str(), nullptr};
        webkit_file_chooser_request_select_files(request, files);
    } else {
        webkit_file_chooser_request_cancel(request);
    }
    return TRUE;
}

void FileOpener::deliver_pending() {
    if (!m_page_ready || m_delivering || !m_pending) return;
    m_delivering = true;
    auto* delivery =
        new Delivery{.opener = m_alive, .file = std::move(*m_pending), .page_generation = m_page_generation};
    m_pending.reset();
    m_hand_over = HandOver{.ticket = random_ticket(), .path = delivery->file.path};
    webkit_web_view_call_async_javascript_function(m_view, open_file_script, -1,
                                                   script_arguments(m_hand_over->ticket, delivery->file),
                                                   shell_script_world, nullptr, nullptr, on_delivered, delivery);
}

void FileOpener::on_delivered(GObject* view, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
    // Finished even when the opener is gone, so the answer or error is freed.
    auto outcome = finish_script(view, result);
    // The opener, with its window, may be gone meanwhile.
    if (const auto alive = delivery->opener.lock()) {
        (*alive)->delivered(delivery->file, delivery->page_generation, std::move(outcome));
    }
}

void FileOpener::delivered(const FileToOpen& file, unsigned page_generation, ScriptOutcome outcome) {
    m_delivering = false;
    m_hand_over.reset();
    if (!outcome.answer || page_generation != m_page_generation) {
        // The page went away before it answered (WebKit ends the call before it reports the page's end), or was
        // replaced since: the next page to load gets the file, unless a newer file waits already.
        if (!outcome.answer) m_page_ready = false;
        if (!m_pending) m_pending = file;
    } else {
        GCharPtr text(jsc_value_to_json(outcome.answer.get(), 0));
        const auto answer = nlohmann::json::parse(text ? text.get() : "null", nullptr, false);
        if (answer.is_object() && answer.contains("failure") && answer["failure"].is_string()) {
            m_report_failure("Cannot open " + file.path + ": " + answer["failure"].get<std::string>());
        }
    }
    deliver_pending();
}

} // namespace corvina::gtk
