/*
 * Ties a script message name to a native handler, with the connection's lifetime in the caller's
 * hands.
 */
#include "wkg_script_messages.hpp"

#include <string>

namespace corvina::gtk {

Result<SignalConnection> listen_for_script_messages(WebKitUserContentManager* content, const char* name,
                                                    const char* world, ScriptMessageHandler handler,
                                                    gpointer data) {
    // The signal detail limits the handler to its own name: "drag" gives
    // "script-message-with-reply-received::drag".
    const std::string signal = std::string("script-message-with-reply-received::") + name;
    SignalConnection connection(content, signal.c_str(), G_CALLBACK(handler), data);
    // On failure the local connection ends with this scope.
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, name, world)) {
        return Error{std::string("cannot register the script message handler ") + name};
    }
    return connection;
}

} // namespace corvina::gtk
