#include "gtk_title_bar.hpp"

#include <string>

#include "glib_handles.hpp"

namespace corvina::gtk {
namespace {

// The strip lies over the page's top bar, which is dark whatever the desktop theme is: the buttons and the
// title are drawn light on no background of their own.
constexpr const char* title_strip_style = R"css(
headerbar.corvina-title-strip {
    background: none;
    border: none;
    box-shadow: none;
    min-height: 0;
    padding: 0 6px;
}
.corvina-title-strip, .corvina-title-strip button {
    color: #e4e4ec;
}
.corvina-title {
    font-weight: bold;
}
)css";

void add_style_class(GtkWidget* widget, const char* style_class) {
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), style_class);
}

// For the whole screen, since a provider given to one widget does not reach its children (the buttons);
// the rules only match the shell's own style classes.
void install_title_strip_style(GtkWindow* window) {
    auto style = adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(style.get(), title_strip_style, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_window_get_screen(window), GTK_STYLE_PROVIDER(style.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The window buttons at the left, whatever the desktop's default layout: at the right they would cover
// the page's controls at the end of its top bar.
std::string button_layout(const WindowConfig& config) {
    std::string layout;
    auto add = [&layout](bool shown, const char* button) {
        if (!shown) return;
        if (!layout.empty()) layout += ',';
        layout += button;
    };
    add(config.closable, "close");
    add(config.minimizable, "minimize");
    add(config.maximizable && config.resizable, "maximize");
    return layout + ':';
}

} // namespace

void lay_title_bar_over(GtkWindow* window, GtkOverlay* overlay, const WindowConfig& config) {
    // An empty title bar replaces the system's, so the window keeps its client-side frame but shows no strip
    // above the content.
    GtkWidget* hidden_title_bar = gtk_event_box_new();
    gtk_widget_set_no_show_all(hidden_title_bar, TRUE);
    gtk_window_set_titlebar(window, hidden_title_bar);

    install_title_strip_style(window);

    GtkWidget* buttons = gtk_header_bar_new();
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(buttons), TRUE);
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(buttons), button_layout(config).c_str());
    gtk_widget_set_halign(buttons, GTK_ALIGN_START);
    gtk_widget_set_valign(buttons, GTK_ALIGN_START);
    add_style_class(buttons, "corvina-title-strip");
    gtk_overlay_add_overlay(overlay, buttons);

    if (config.hidden_title) return;
    GtkWidget* title = gtk_label_new(std::string(config.title).c_str());
    gtk_widget_set_halign(title, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(title, GTK_ALIGN_START);
    // As tall as the buttons, so the title is centred on the same line.
    int strip_height = 0;
    gtk_widget_get_preferred_height(buttons, nullptr, &strip_height);
    gtk_widget_set_size_request(title, -1, strip_height);
    add_style_class(title, "corvina-title-strip");
    add_style_class(title, "corvina-title");
    gtk_overlay_add_overlay(overlay, title);
    // Clicks on the title reach the page below it.
    gtk_overlay_set_overlay_pass_through(overlay, title, TRUE);
}

} // namespace corvina::gtk
