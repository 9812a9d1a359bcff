// Stands in for the desktop's file manager on the session bus: it owns org.freedesktop.FileManager1 and writes
// the URIs of every ShowItems call, one a line, to the file named by its argument, which it creates once it
// owns the name.
//   file_manager_stand_in RECORD_FILE
#include <gio/gio.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr const char* interface_xml = R"xml(
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>)xml";

std::string record_file;

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer) {
    if (std::string(method) != "ShowItems") {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
        return;
    }
    GVariantIter* uris = nullptr;
    const gchar* startup_id = nullptr;
    g_variant_get(parameters, "(as&s)", &uris, &startup_id);
    std::ofstream record(record_file, std::ios::app);
    for (const gchar* uri = nullptr; g_variant_iter_next(uris, "&s", &uri);) record << uri << "\n";
    g_variant_iter_free(uris);
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

void on_bus(GDBusConnection* bus, const gchar*, gpointer) {
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interface_xml, nullptr);
    static const GDBusInterfaceVTable calls{on_call, nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0], &calls, nullptr,
                                      nullptr, nullptr);
    g_dbus_node_info_unref(node);
}

void on_name(GDBusConnection*, const gchar*, gpointer) { std::ofstream(record_file, std::ios::app).flush(); }

void on_name_lost(GDBusConnection*, const gchar*, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); }

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: file_manager_stand_in RECORD_FILE\n", stderr);
        return 2;
    }
    record_file = argv[1];
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE, on_bus, on_name,
                   on_name_lost, loop, nullptr);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 1;  // the name was lost, or never had
}
