#pragma once
// The main window's web view with what lives on it (command bridge, drag helper), made and loading its page
// before the window around it is built: the network and web processes start, and the page request runs,
// while the toolkit builds and shows the window.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "core/app_context.hpp"
#include "core/invoke.hpp"
#include "corvina/result.hpp"
#include "glib_handles.hpp"

namespace corvina::gtk {

class CommandBridge;
class DragRegion;

class PageView {
public:
    static Result<std::unique_ptr<PageView>> start(WebKitWebContext* web_context, const AppContext& context,
                                                   const CommandDispatcher& dispatcher, bool controlled_by_automation);
    ~PageView();
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    WebKitWebView* view() const { return m_view.get(); }
    // The page's address on the own origin.
    const std::string& address() const { return m_address; }

private:
    PageView() = default;

    GObjectPtr<WebKitWebView> m_view;  // ours until the window takes the view; the window adds its own reference
    std::string m_address;
    std::unique_ptr<CommandBridge> m_bridge;
    std::unique_ptr<DragRegion> m_drag_region;
};

} // namespace corvina::gtk
