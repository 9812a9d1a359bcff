#include "gtk_main_window.hpp"

#include <string>

#include "core/app_config.hpp"
#include "gtk_notice.hpp"
#include "gtk_shortcuts.hpp"
#include "gtk_title_bar.hpp"
#include "wkg_automation.hpp"
#include "wkg_downloads.hpp"
#include "wkg_page_recovery.hpp"
#include "wkg_page_view.hpp"

namespace corvina::gtk {
namespace {

// Drops the fraction, since GTK takes whole pixels: 800.9 becomes 800.
int logical_pixels(double value) { return static_cast<int>(value); }

// The window record's settings that GTK expresses on the window itself.
void apply_window_record(GtkWindow* window, const WindowConfig& config) {
    gtk_window_set_title(window, std::string(config.title).c_str());
    gtk_window_set_default_size(window, logical_pixels(config.inner_size.width),
                                logical_pixels(config.inner_size.height));
    if (config.max_inner_size) {
        GdkGeometry limits{};
        limits.max_width = logical_pixels(config.max_inner_size->width);
        limits.max_height = logical_pixels(config.max_inner_size->height);
        // Only the maximum is flagged as set, so GTK ignores the zeros left in the other fields of
        // the geometry.
        gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MAX_SIZE);
    }
    if (config.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_deletable(window, config.closable);
    gtk_window_set_decorated(window, config.decorations);
    gtk_window_set_keep_above(window, config.always_on_top);
    gtk_window_set_keep_below(window, config.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
    gtk_window_set_focus_on_map(window, config.focused);
    if (config.visible_on_all_workspaces) gtk_window_stick(window);
    if (config.maximized) gtk_window_maximize(window);
    if (config.fullscreen) gtk_window_fullscreen(window);
}

} // namespace

Result<std::unique_ptr<MainWindow>> MainWindow::create(GtkApplication* application, const AppContext& context,
                                                       WebKitWebContext* web_context, const PageView& page,
                                                       bool controlled_by_automation) {
    const WindowConfig& config = context.config.main_window;
    std::unique_ptr<MainWindow> self(new MainWindow());

    GtkWidget* window = gtk_application_window_new(application);
    self->m_window = GTK_WINDOW(window);
    self->m_destroy = SignalConnection(window, "destroy", G_CALLBACK(on_destroy), self.get());
    apply_window_record(self->m_window, config);

    // The page fills the whole window; the minimum size is the page's, not the frame's.
    GtkWidget* overlay = gtk_overlay_new();
    if (config.min_inner_size) {
        gtk_widget_set_size_request(overlay, logical_pixels(config.min_inner_size->width),
                                    logical_pixels(config.min_inner_size->height));
    }
    gtk_container_add(GTK_CONTAINER(window), overlay);

    self->m_web_view = page.view();
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(self->m_web_view));
    if (config.title_bar_style != TitleBarStyle::visible) {
        lay_title_bar_over(self->m_window, GTK_OVERLAY(overlay), config);
    }
    self->m_notice = std::make_unique<Notice>(GTK_OVERLAY(overlay));
    install_shortcuts(application, GTK_APPLICATION_WINDOW(window));

    self->m_downloads = std::make_unique<Downloads>(web_context, *self->m_notice);
    if (controlled_by_automation) {
        self->m_automation = std::make_unique<Automation>(web_context, self->m_web_view, self->m_window, context);
    }

    self->m_page_reload = std::make_unique<PageReload>(self->m_web_view, page.address(), *self->m_notice);

    // Keys go to the page from the start. Left to the toolkit, the first focusable widget when the window maps
    // takes them: a notice shown before that (a file that cannot be read, given at start) or a title-strip
    // button, and the page's fields get no keys until something is clicked.
    gtk_widget_grab_focus(GTK_WIDGET(self->m_web_view));
    if (config.visible) {
        gtk_widget_show_all(window);
        if (config.focused) gtk_window_present(self->m_window);
    }
    return self;
}

void MainWindow::present() {
    if (m_window) gtk_window_present(m_window);
}

void MainWindow::show_notice(const std::string& text) { m_notice->show(text); }

MainWindow::~MainWindow() {
    // Destroying emits the signal that runs on_destroy at once, while the members still exist; if
    // GTK destroyed the window earlier, the pointer is null and nothing is destroyed twice.
    if (m_window) gtk_widget_destroy(GTK_WIDGET(m_window));
}

void MainWindow::on_destroy(GtkWidget*, gpointer self) {
    auto* window = static_cast<MainWindow*>(self);
    window->m_window = nullptr;
    window->m_web_view = nullptr;
}

} // namespace corvina::gtk
