#include "gtk_notice.hpp"

namespace corvina::gtk {
namespace {

void hide_bar(GtkInfoBar* bar, gint, gpointer) { gtk_widget_hide(GTK_WIDGET(bar)); }

} // namespace

Notice::Notice(GtkOverlay* overlay) : m_bar(gtk_info_bar_new()), m_label(gtk_label_new(nullptr)) {
    gtk_info_bar_set_message_type(GTK_INFO_BAR(m_bar), GTK_MESSAGE_ERROR);
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(m_bar), TRUE);
    gtk_label_set_line_wrap(GTK_LABEL(m_label), TRUE);
    gtk_label_set_selectable(GTK_LABEL(m_label), TRUE);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(m_bar))), m_label);
    gtk_widget_show(m_label);
    gtk_widget_set_valign(m_bar, GTK_ALIGN_END);
    gtk_widget_set_no_show_all(m_bar, TRUE);
    g_signal_connect(m_bar, "response", G_CALLBACK(hide_bar), nullptr);
    gtk_overlay_add_overlay(overlay, m_bar);
}

void Notice::show(const std::string& text) {
    // Plain text: a file name or an error message is never read as markup.
    gtk_label_set_text(GTK_LABEL(m_label), text.c_str());
    gtk_widget_show(m_bar);
}

} // namespace corvina::gtk
