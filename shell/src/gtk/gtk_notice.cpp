#include "gtk_notice.hpp"

#include <utility>

namespace corvina::gtk {

Notice::Notice(GtkOverlay* overlay)
    : m_content(gtk_bin_get_child(GTK_BIN(overlay))), m_bar(gtk_info_bar_new()), m_label(gtk_label_new(nullptr)) {
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(m_bar), TRUE);
    m_button = gtk_info_bar_add_button(GTK_INFO_BAR(m_bar), "", GTK_RESPONSE_ACCEPT);
    gtk_widget_set_no_show_all(m_button, TRUE);
    gtk_label_set_line_wrap(GTK_LABEL(m_label), TRUE);
    gtk_label_set_selectable(GTK_LABEL(m_label), TRUE);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(m_bar))), m_label);
    gtk_widget_show(m_label);
    gtk_widget_set_valign(m_bar, GTK_ALIGN_END);
    gtk_widget_set_no_show_all(m_bar, TRUE);
    m_response = SignalConnection(m_bar, "response", G_CALLBACK(on_response), this);
    m_placement = SignalConnection(overlay, "get-child-position", G_CALLBACK(place_bar), this);
    gtk_overlay_add_overlay(overlay, m_bar);
}

// GtkOverlay sizes an overlay by its height at its narrowest width, which for a wrapping label is many lines:
// the bar took the clicks of a strip of the page far above what it draws (the Download button and the player).
// It gets the height it needs at the window's width instead.
gboolean Notice::place_bar(GtkOverlay* overlay, GtkWidget* child, GdkRectangle* place, gpointer self) {
    if (child != static_cast<Notice*>(self)->m_bar) return FALSE;
    const int width = gtk_widget_get_allocated_width(GTK_WIDGET(overlay));
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height_for_width(child, width, &minimum, &natural);
    place->x = 0;
    place->width = width;
    place->height = natural;
    place->y = gtk_widget_get_allocated_height(GTK_WIDGET(overlay)) - natural;
    return TRUE;
}

void Notice::show(const std::string& text, NoticeKind kind) {
    m_action = nullptr;
    gtk_info_bar_set_message_type(GTK_INFO_BAR(m_bar),
                                  kind == NoticeKind::problem ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO);
    gtk_widget_hide(m_button);
    // Plain text: a file name or an error message is never read as markup.
    gtk_label_set_text(GTK_LABEL(m_label), text.c_str());
    gtk_widget_show(m_bar);
}

void Notice::show_with_action(const std::string& text, const std::string& button_label,
                              std::function<void()> action, NoticeKind kind) {
    show(text, kind);
    m_action = std::move(action);
    gtk_button_set_label(GTK_BUTTON(m_button), button_label.c_str());
    gtk_widget_show(m_button);
}

void Notice::on_response(GtkInfoBar* bar, gint response, gpointer self) {
    auto& notice = *static_cast<Notice*>(self);
    gtk_widget_hide(GTK_WIDGET(bar));
    // The bar's button had the keys and is hidden now, which leaves them with no widget: they go back to the
    // page, so that what the user types next reaches it (a Tab from nowhere would enter the page only after
    // the keys typed behind it).
    GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(bar));
    if (notice.m_content && GTK_IS_WINDOW(window) && !gtk_window_get_focus(GTK_WINDOW(window)))
        gtk_widget_grab_focus(notice.m_content);
    // Taken out first: the action may show a new notice with an action of its own.
    auto action = std::exchange(notice.m_action, nullptr);
    if (response == GTK_RESPONSE_ACCEPT && action) action();
}

} // namespace corvina::gtk
