#pragma once
// The main window's web view with what lives on it (command bridge, drag helper, file drops), made and loading its page
// before the window around it is built: the network and web processes start, and the page request runs,
// while the toolkit builds and shows the window.
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "core/app_context.hpp"
#include "core/invoke.hpp"
#include "corvina/result.hpp"
#include "glib_handles.hpp"

namespace corvina::gtk {

class CommandBridge;
class DragRegion;
class FileDrops;
class FileOpener;

class PageView {
public:
    // `report_open_failure` says why a file opened in the page did not reach it.
    static Result<std::unique_ptr<PageView>> start(WebKitWebContext* web_context, const AppContext& context,
                                                   const CommandDispatcher& dispatcher, bool controlled_by_automation,
                                                   std::function<void(const std::string&)> report_open_failure);
    ~PageView();
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    WebKitWebView* view() const { return m_view.get(); }
    // The page's address on the own origin.
    const std::string& address() const { return m_address; }
    // Hands files to the page as drops, once it has loaded.
    FileOpener& file_opener() const { return *m_file_opener; }

private:
    PageView() = default;

    GObjectPtr<WebKitWebView> m_view;  // ours until the window takes the view; the window adds its own reference
    std::string m_address;
    std::unique_ptr<CommandBridge> m_bridge;
    std::unique_ptr<DragRegion> m_drag_region;
    std::unique_ptr<FileOpener> m_file_opener;
    std::unique_ptr<FileDrops> m_file_drops;
};

} // namespace corvina::gtk
