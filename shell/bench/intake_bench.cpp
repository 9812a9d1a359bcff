// corvina-intake-bench FILE ROUNDS: a dropped or opened file reaching the page, through the shell's own file
// opener into a web view made as the main window makes it, against the engine's FileReader alone. Prints one
// JSON object of milliseconds, {"intake": [...], "fileReader": [...]}, for ROUNDS runs of each after one
// warm-up run. Needs a display.
//   intake: from FileOpener::open until the page's drop handler has read the dropped file as a data URL, as
//           the page's own loadFile does.
//   fileReader: FileReader.readAsDataURL of the same file as the page's own file chooser gives it, timed by the
//           page itself: the engine's reader alone, without the hand-over and the round trip to the page that
//           the intake includes.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/page_store.hpp"
#include "gtk/glib_handles.hpp"
#include "gtk/wkg_file_opener.hpp"
#include "gtk/wkg_web_context.hpp"
#include "gtk/wkg_webview.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Reads each dropped file as the page does and says so in its title: "read <characters> <count>".
constexpr const char* bench_page = R"html(<!DOCTYPE html><title>ready</title>
<div id="dropZone" style="width: 400px; height: 300px"></div><script>
let reads = 0;
const zone = document.getElementById('dropZone');
zone.addEventListener('dragover', (event) => event.preventDefault());
zone.addEventListener('drop', (event) => {
  event.preventDefault();
  const file = event.dataTransfer.files[0];
  window.lastFile = file;
  const reader = new FileReader();
  reader.onload = () => {
    document.title = `read ${reader.result.length - reader.result.indexOf(',') - 1} ${++reads}`;
  };
  reader.onerror = () => { document.title = `failed ${++reads}`; };
  reader.readAsDataURL(file);
});
</script>)html";

// Answers the milliseconds the read took and the length of its base64 text.
constexpr const char* read_again = R"js(
const started = performance.now();
const characters = await new Promise((resolve, reject) => {
  const reader = new FileReader();
  reader.onload = () => resolve(reader.result.length - reader.result.indexOf(',') - 1);
  reader.onerror = () => reject(reader.error);
  reader.readAsDataURL(window.lastFile);
});
return { ms: performance.now() - started, characters };
)js";

std::string title_of(WebKitWebView* view) {
    const char* title = webkit_web_view_get_title(view);
    return title ? title : "";
}

// Runs the main loop until `done` holds; false after a minute without.
template <class Condition>
bool run_until(Condition&& done) {
    const auto deadline = Clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        g_main_context_iteration(nullptr, TRUE);
    }
    return true;
}

struct ScriptRun {
    bool finished = false;
    nlohmann::json answer;
};

void on_script_done(GObject* view, GAsyncResult* result, gpointer data) {
    auto& run = *static_cast<ScriptRun*>(data);
    run.finished = true;
    auto value = corvina::gtk::adopt(
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
    corvina::gtk::GCharPtr text(value ? jsc_value_to_json(value.get(), 0) : nullptr);
    if (text) run.answer = nlohmann::json::parse(text.get(), nullptr, false);
}

// The page's answer to `body`, a function body run in the page's own world; null when it gave none.
nlohmann::json run_in_page(WebKitWebView* view, const char* body) {
    ScriptRun run;
    webkit_web_view_call_async_javascript_function(view, body, -1, nullptr, nullptr, nullptr, nullptr,
                                                   on_script_done, &run);
    if (!run_until([&] { return run.finished; })) return nullptr;
    return run.answer;
}

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void print_series(const char* name, const std::vector<double>& series, bool last) {
    std::printf("\"%s\": [", name);
    for (std::size_t i = 0; i < series.size(); ++i) std::printf("%s%.3f", i ? ", " : "", series[i]);
    std::printf("]%s", last ? "" : ", ");
}

int fail(const char* why) {
    std::fprintf(stderr, "corvina-intake-bench: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: corvina-intake-bench FILE ROUNDS");
    const std::string file_path = argv[1];
    const int rounds = std::atoi(argv[2]);
    if (rounds < 1) return fail("ROUNDS must be a positive number");
    if (!gtk_init_check(nullptr, nullptr)) return fail("no display");

    const corvina::PageStore pages{corvina::embedded_pages()};
    auto context = corvina::gtk::create_web_context(pages, false);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    WebKitWebView* view = corvina::gtk::create_web_view(context.get(), false);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    std::string failure;
    corvina::gtk::FileOpener opener(view, [&failure](const std::string& text) { failure = text; });
    gtk_widget_show_all(window);
    webkit_web_view_load_html(view, bench_page, "corvina://localhost/bench.html");
    if (!run_until([&] { return title_of(view) == "ready" && !webkit_web_view_is_loading(view); })) {
        return fail("the page did not load");
    }

    const auto file = corvina::gtk::adopt(g_file_new_for_path(file_path.c_str()));
    std::vector<double> intake;
    std::vector<double> file_reader;
    for (int round = 0; round <= rounds; ++round) {
        const std::string read_title_end = " " + std::to_string(round + 1);
        const auto started = Clock::now();
        opener.open(file.get());
        if (!run_until([&] {
                const std::string title = title_of(view);
                return !failure.empty() ||
                       (title.size() > read_title_end.size() && title.ends_with(read_title_end));
            })) {
            return fail("the file did not reach the page");
        }
        const double intake_ms = milliseconds_since(started);
        if (!failure.empty()) return fail(failure.c_str());
        if (!title_of(view).starts_with("read ")) return fail("the page could not read the file");

        const std::string dropped_read = title_of(view).substr(5, title_of(view).size() - 5 - read_title_end.size());
        const auto read = run_in_page(view, read_again);
        if (!read.is_object() || !read["ms"].is_number() || !read["characters"].is_number()) {
            return fail("FileReader failed");
        }
        if (std::to_string(read["characters"].get<long long>()) != dropped_read) {
            return fail("the two reads differ in length");
        }
        if (round == 0) continue;  // warm-up
        intake.push_back(intake_ms);
        file_reader.push_back(read["ms"].get<double>());
    }
    std::printf("{");
    print_series("intake", intake, false);
    print_series("fileReader", file_reader, true);
    std::printf("}\n");
    gtk_widget_destroy(window);
    return 0;
}
