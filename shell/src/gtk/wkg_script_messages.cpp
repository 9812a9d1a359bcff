/*
 * Binds native handlers and injected scripts to a script world through the view's user content
 * manager.
 */
#include "wkg_script_messages.hpp"

#include <string>

#include "wkg_handles.hpp"

namespace corvina::gtk {

Result<SignalConnection> listen_for_script_messages(WebKitUserContentManager* content, const char* name,
                                                    const char* world, ScriptMessageHandler handler,
                                                    gpointer data) {
    // The detail after "::" limits the handler to messages posted under this name: for "save" the
    // signal ends in "::save".
    const std::string signal = std::string("script-message-with-reply-received::") + name;
    SignalConnection connection(content, signal.c_str(), G_CALLBACK(handler), data);
    // Registration fails when the name is already taken in that world; the return then destroys
    // `connection`, which disconnects the handler.
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, name, world)) {
        return Error{std::string("cannot register the script message handler ") + name};
    }
    return connection;
}

void add_world_script(WebKitUserContentManager* content, const char* source, const char* world) {
    // The two null lists leave the script unrestricted by address, but subframes do not get it.
    const UserScriptPtr script(webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                                                nullptr, nullptr));
    webkit_user_content_manager_add_script(content, script.get());
}

} // namespace corvina::gtk
