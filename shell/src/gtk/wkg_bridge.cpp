#include "wkg_bridge.hpp"

#include <jsc/jsc.h>

#include <string>
#include <utility>

#include "core/command_bridge.hpp"
#include "core/error_text.hpp"
#include "wkg_handles.hpp"
#include "wkg_script_messages.hpp"

namespace corvina::gtk {
namespace {

constexpr const char* handler_name = "corvina";

using ReplyPtr = std::shared_ptr<WebKitScriptMessageReply>;

ReplyPtr keep_reply(WebKitScriptMessageReply* reply) {
    return ReplyPtr(webkit_script_message_reply_ref(reply), ScriptMessageReplyUnref{});
}

nlohmann::json to_json(JSCValue* value) {
    GCharPtr text(jsc_value_to_json(value, 0));
    // Values JSON cannot express (undefined, a function, a cycle) arrive as null and are refused as such.
    if (!text) return nullptr;
    return nlohmann::json::parse(text.get(), nullptr, false);
}

// The page's message as a bridge message. WebKit hands the message over as JSON-like data: an ArrayBuffer or a
// typed array arrives as an object of its bytes, so the dispatcher sees JSON arguments, never raw bytes.
Result<BridgeMessage> read_message(JSCValue* message) { return parse_bridge_message(to_json(message)); }

GObjectPtr<JSCValue> to_script_value(JSCContext* context, const nlohmann::json& value) {
    // A string (a whole file as base64 text, for one) goes across as it is, without a JSON round trip. The
    // script engine copies the text while it makes its string, so the bytes are lent, not copied first.
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        GBytesPtr bytes(g_bytes_new_static(text.data(), text.size()));
        return adopt(jsc_value_new_string_from_bytes(context, bytes.get()));
    }
    return adopt(jsc_value_new_from_json(context, value.dump().c_str()));
}

void reject(WebKitScriptMessageReply* reply, const std::string& error_text) {
    webkit_script_message_reply_return_error_message(reply, error_text_for_script(error_text).c_str());
}

InvokeResponder responder_for(const ReplyPtr& reply, const std::shared_ptr<JSCContext>& context) {
    return InvokeResponder{
        .resolve =
            [reply, context](const nlohmann::json& result) {
                webkit_script_message_reply_return_value(reply.get(), to_script_value(context.get(), result).get());
            },
        .reject =
            [reply](const std::string& error_text) { reject(reply.get(), error_text); },
    };
}

} // namespace

Result<std::unique_ptr<CommandBridge>> CommandBridge::attach(WebKitWebView* view, std::string window_label,
                                                             CommandDispatcher dispatcher) {
    std::unique_ptr<CommandBridge> bridge(new CommandBridge(view, std::move(window_label), std::move(dispatcher)));
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    bridge->m_message = TRY(listen_for_script_messages(content, handler_name, nullptr, on_message, bridge.get()));
    return bridge;
}

CommandBridge::CommandBridge(WebKitWebView* view, std::string window_label, CommandDispatcher dispatcher)
    : m_view(view), m_window_label(std::move(window_label)), m_dispatcher(std::move(dispatcher)) {}

gboolean CommandBridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer self) {
    const auto& bridge = *static_cast<CommandBridge*>(self);
    ReplyPtr kept_reply = keep_reply(reply);
    auto parsed = read_message(message);
    if (!parsed) {
        reject(reply, parsed.error());
        return TRUE;
    }
    // The message carries no frame or origin: the caller is the page the view shows now.
    const char* page_uri = webkit_web_view_get_uri(bridge.m_view);
    const CallerContext caller{.window_label = bridge.m_window_label, .page_uri = page_uri ? page_uri : ""};
    route_bridge_call(caller, std::move(parsed).value(), bridge.m_dispatcher,
                      responder_for(kept_reply, share(jsc_value_get_context(message))));
    return TRUE;
}

} // namespace corvina::gtk
