#include "gtk_title_bar.hpp"

#include <string>

#include "glib_handles.hpp"

namespace corvina::gtk {
namespace {

// The strip lies over the page's top bar, which is dark whatever the desktop theme is. The window buttons are
// compact discs on a backdrop of the bar's own colour, grouped at the bar's left end where they hide the
// page's brand (the title repeats it), so that nothing of the page shows through them; the connection dot and
// its status follow right after them, never under them. The strip is as tall as the page's top bar, so the
// buttons and the title sit on the bar's middle line.
constexpr const char* title_strip_style = R"css(
headerbar.corvina-title-strip {
    background: #111114;
    border: none;
    border-radius: 0;
    box-shadow: none;
    min-height: 0;
    padding: 9px 4px 9px 8px;
}
label.corvina-title-strip {
    background: none;
}
.corvina-title-strip, .corvina-title-strip button {
    color: #e4e4ec;
}
.corvina-title-strip button.titlebutton {
    min-width: 0;
    min-height: 0;
    margin: 0 2px;
    padding: 3px;
    border: none;
    border-radius: 50%;
    box-shadow: none;
    background: #2a2a32;
    -gtk-icon-shadow: none;
    -gtk-icon-transform: scale(0.75);
}
.corvina-title-strip button.titlebutton:hover {
    background: #41414c;
}
.corvina-title-strip button.titlebutton:active {
    background: #5a5a68;
}
.corvina-title-strip button.titlebutton.close:hover {
    background: #d0394e;
    color: #ffffff;
}
.corvina-title-strip button.titlebutton.close:active {
    background: #a3283a;
    color: #ffffff;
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
    // Only the buttons: no room for a title or a subtitle (the window's title is shown on its own, centred),
    // so the strip ends right after the last button.
    gtk_header_bar_set_custom_title(GTK_HEADER_BAR(buttons), gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
    gtk_header_bar_set_has_subtitle(GTK_HEADER_BAR(buttons), FALSE);
    g_object_set(buttons, "spacing", 0, nullptr);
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
