#include "wkg_webview.hpp"

#include "core/capture_rules.hpp"
#include "core/navigation.hpp"
#include "glib_handles.hpp"

namespace corvina::gtk {
namespace {

GObjectPtr<WebKitSettings> shell_settings(bool controlled_by_automation) {
    return adopt(webkit_settings_new_with_settings(
        "enable-javascript", TRUE,
        "enable-developer-extras", FALSE,
        "enable-write-console-messages-to-stdout", FALSE,
        "javascript-can-open-windows-automatically", FALSE,
        "enable-back-forward-navigation-gestures", FALSE,
        "enable-page-cache", FALSE,
        // Software rendering draws the first frame sooner and costs far less memory than compositing with
        // a software GL; the page has no animation that needs the GPU.
        "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
        // The page records a reference voice from the microphone; the permission rule below decides who may.
        "enable-media-stream", TRUE,
        // Under automation (the tests), WebKit's own capture devices stand in for a microphone: a sound card
        // is not to be had there.
        "enable-mock-capture-devices", static_cast<gboolean>(controlled_by_automation),
        nullptr));
}

// Only the own page may capture, and only from the microphone; every other request is left to WebKit, which
// denies it.
gboolean decide_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
    auto* capture = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    const char* page = webkit_web_view_get_uri(view);
    const bool allowed = capture_allowed({
        .page_address = page ? page : "",
        .microphone = webkit_user_media_permission_is_for_audio_device(capture) != FALSE,
        .camera = webkit_user_media_permission_is_for_video_device(capture) != FALSE,
        .screen = webkit_user_media_permission_is_for_display_device(capture) != FALSE,
    });
    if (allowed) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
    return TRUE;
}

const char* requested_address(WebKitPolicyDecision* decision) {
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

// Navigation actions carry no main-frame flag and frames ask too, so one rule covers pages and frames.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        if (is_allowed_navigation(requested_address(decision))) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);  // the shell has one window
        return TRUE;
    default:
        return FALSE;  // responses: WebKit's own decision, which turns download links into downloads
    }
}

bool is_navigation_item(WebKitContextMenuItem* item) {
    switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
        return true;
    default:
        return false;
    }
}

// The page is an application, not a document to browse: its context menu keeps editing and clipboard items
// and loses the browser's navigation items; an empty menu is not shown at all.
gboolean trim_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    for (GList* entry = webkit_context_menu_get_items(menu); entry;) {
        auto* item = static_cast<WebKitContextMenuItem*>(entry->data);
        entry = entry->next;
        if (is_navigation_item(item)) webkit_context_menu_remove(menu, item);
    }
    return webkit_context_menu_get_n_items(menu) == 0;
}

} // namespace

WebKitWebView* create_web_view(WebKitWebContext* context, bool controlled_by_automation) {
    auto settings = shell_settings(controlled_by_automation);
    // The result of a long request is played when no user gesture is left: autoplay must be allowed.
    auto policies = adopt(webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    auto content = adopt(webkit_user_content_manager_new());
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
                                              "web-context", context,
                                              "settings", settings.get(),
                                              "website-policies", policies.get(),
                                              "user-content-manager", content.get(),
                                              "is-controlled-by-automation", static_cast<gboolean>(controlled_by_automation),
                                              nullptr));
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(trim_context_menu), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(decide_permission), nullptr);
    return view;
}

} // namespace corvina::gtk
