#pragma once
#include <webkit2/webkit2.h>

#include "corvina/result.hpp"
#include "glib_handles.hpp"

namespace corvina::gtk {

using ScriptMessageHandler = gboolean (*)(WebKitUserContentManager*, JSCValue* message,
                                          WebKitScriptMessageReply* reply, gpointer data);

// Offers `window.webkit.messageHandlers.<name>` to the scripts of `world` (nullptr: the page's own) and
// routes its messages to `handler`, which answers each through its reply. The handler is connected before
// the registration, so no message arrives unheard; it stays connected as long as the result lives.
Result<SignalConnection> listen_for_script_messages(WebKitUserContentManager* content, const char* name,
                                                    const char* world, ScriptMessageHandler handler,
                                                    gpointer data);

// Runs `source` in every page the view loads from now on, at the start of its document, in the script world
// `world`.
void add_world_script(WebKitUserContentManager* content, const char* source, const char* world);

} // namespace corvina::gtk
