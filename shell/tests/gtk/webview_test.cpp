// The shell's web view, made the way the main window makes it but without any automation, showing a page of
// the test's own in this process.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "child_process.hpp"
#include "core/page_store.hpp"
#include "gtk/glib_handles.hpp"
#include "gtk/wkg_web_context.hpp"
#include "gtk/wkg_webview.hpp"
#include "virtual_display.hpp"

namespace corvina::testing {
namespace {

using namespace std::chrono_literals;

// Says what became of the page's playback and console output in its title, since nothing else of the page
// reaches this test. The tone is played from a timer, without any user gesture, as the page plays a result.
constexpr const char* probe_page = R"html(<!DOCTYPE html><title>waiting</title><script>
console.log('console-output-of-the-page');
const rate = 8000, samples = rate;
const bytes = new DataView(new ArrayBuffer(44 + samples * 2));
const text = (at, value) => [...value].forEach((c, i) => bytes.setUint8(at + i, c.charCodeAt(0)));
text(0, 'RIFF'); bytes.setUint32(4, 36 + samples * 2, true); text(8, 'WAVEfmt ');
bytes.setUint32(16, 16, true); bytes.setUint16(20, 1, true); bytes.setUint16(22, 1, true);
bytes.setUint32(24, rate, true); bytes.setUint32(28, rate * 2, true); bytes.setUint16(32, 2, true);
bytes.setUint16(34, 16, true); text(36, 'data'); bytes.setUint32(40, samples * 2, true);
for (let i = 0; i < samples; i++) bytes.setInt16(44 + i * 2, Math.sin(i * 2 * Math.PI * 440 / rate) * 2000, true);
const player = new Audio(URL.createObjectURL(new Blob([bytes], {type: 'audio/wav'})));
setTimeout(() => player.play().then(
    () => setTimeout(() => { document.title = player.paused || player.currentTime === 0 ? 'stalled' : 'played'; }, 400),
    (error) => { document.title = 'refused: ' + error.name; }), 200);
</script>)html";

// Points this process's standard output and error, which the web processes inherit when they start, at a
// file for as long as it lives.
class OutputToFile {
public:
    explicit OutputToFile(const std::filesystem::path& file)
        : m_saved_output(dup(STDOUT_FILENO)), m_saved_error(dup(STDERR_FILENO)) {
        const int descriptor = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(descriptor, STDOUT_FILENO);
        dup2(descriptor, STDERR_FILENO);
        close(descriptor);
    }
    ~OutputToFile() {
        dup2(m_saved_output, STDOUT_FILENO);
        dup2(m_saved_error, STDERR_FILENO);
        close(m_saved_output);
        close(m_saved_error);
    }
    OutputToFile(const OutputToFile&) = delete;
    OutputToFile& operator=(const OutputToFile&) = delete;

private:
    int m_saved_output;
    int m_saved_error;
};

class ShellWebView : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        display = std::make_unique<VirtualDisplay>();
        setenv("DISPLAY", display->name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    }
    static void TearDownTestSuite() { display.reset(); }

    // Shows the probe page and waits until its title is no longer "waiting".
    std::string show_probe_page() {
        auto context = gtk::create_web_context(pages, false);
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        WebKitWebView* view = gtk::create_web_view(context.get(), false);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        gtk_widget_show_all(window);
        webkit_web_view_load_html(view, probe_page, "corvina://localhost/probe.html");
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        std::string title = "waiting";
        while (title == "waiting" && std::chrono::steady_clock::now() < deadline) {
            g_main_context_iteration(nullptr, FALSE);
            const char* shown = webkit_web_view_get_title(view);
            title = shown ? shown : "waiting";
            if (title == "waiting") g_usleep(10000);
        }
        gtk_widget_destroy(window);
        return title;
    }

    static inline std::unique_ptr<VirtualDisplay> display;
    PageStore pages{embedded_pages()};
};

TEST_F(ShellWebView, PlaysMediaWithoutAUserGestureAndKeepsTheConsoleToItself) {
    TemporaryDirectory folder;
    const auto output = folder.path() / "output";
    std::string outcome;
    {
        OutputToFile redirect(output);
        outcome = show_probe_page();
    }
    EXPECT_EQ(outcome, "played");
    EXPECT_EQ(read_text(output).find("console-output-of-the-page"), std::string::npos) << read_text(output);
}

} // namespace
} // namespace corvina::testing
