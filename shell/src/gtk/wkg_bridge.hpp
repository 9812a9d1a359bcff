#pragma once
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "core/invoke.hpp"
#include "corvina/result.hpp"
#include "glib_handles.hpp"

namespace corvina::gtk {

// The command bridge: the page's `window.webkit.messageHandlers.corvina.postMessage({cmd, args})` resolves
// with the command's JSON result or rejects with its error text. No script is injected for it. The shell's own
// script world has no bridge: no script of the shell calls a command.
class CommandBridge {
public:
    static Result<std::unique_ptr<CommandBridge>> attach(WebKitWebView* view, std::string window_label,
                                                         CommandDispatcher dispatcher);

private:
    CommandBridge(WebKitWebView* view, std::string window_label, CommandDispatcher dispatcher);
    static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer self);

    WebKitWebView* m_view;  // owns the content manager this bridge listens to
    std::string m_window_label;
    CommandDispatcher m_dispatcher;
    SignalConnection m_message;
};

} // namespace corvina::gtk
