// A stand-in for a file manager in the drag tests: a small window at the screen's top-left corner whose whole
// area is a drag source, offering what a file manager offers for the files given (their file: URIs as
// text/uri-list), or, with --text, only the given plain text. It answers the drag as GTK's own widgets do,
// so the drop that reaches the window under test is a real XDND (or Wayland) drop.
// Usage: file_drag_source FILE...   |   file_drag_source --text TEXT
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace {

struct Offer {
    std::vector<std::string> uris;  // empty when plain text is offered
    std::string text;
};

void give_data(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer offer_data) {
    const auto& offer = *static_cast<const Offer*>(offer_data);
    if (offer.uris.empty()) {
        gtk_selection_data_set_text(data, offer.text.c_str(), -1);
        return;
    }
    std::vector<gchar*> uris;
    for (const auto& uri : offer.uris) uris.push_back(const_cast<gchar*>(uri.c_str()));
    uris.push_back(nullptr);
    gtk_selection_data_set_uris(data, uris.data());
}

} // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Offer offer;
    if (argc == 3 && std::string(argv[1]) == "--text") {
        offer.text = argv[2];
    } else {
        for (int i = 1; i < argc; ++i) {
            // A path that does not exist (a test's vanished file) still gets its URI.
            gchar* uri = g_filename_to_uri(argv[i], nullptr, nullptr);
            if (uri) offer.uris.emplace_back(uri);
            g_free(uri);
        }
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 120);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(area), gtk_label_new("drag me"));
    gtk_container_add(GTK_CONTAINER(window), area);

    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    if (offer.uris.empty()) {
        gtk_target_list_add_text_targets(targets, 0);
    } else {
        gtk_target_list_add_uri_targets(targets, 0);
    }
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_source_set_target_list(area, targets);
    gtk_target_list_unref(targets);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(give_data), &offer);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
