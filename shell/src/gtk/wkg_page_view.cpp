#include "wkg_page_view.hpp"

#include <utility>

#include "core/app_config.hpp"
#include "wkg_bridge.hpp"
#include "wkg_drag_region.hpp"
#include "wkg_file_drops.hpp"
#include "wkg_file_opener.hpp"
#include "wkg_webview.hpp"

namespace corvina::gtk {

Result<std::unique_ptr<PageView>> PageView::start(WebKitWebContext* web_context, const AppContext& context,
                                                  const CommandDispatcher& dispatcher,
                                                  bool controlled_by_automation,
                                                  std::function<void(const std::string&)> report_open_failure) {
    const WindowConfig& config = context.config.main_window;
    std::unique_ptr<PageView> page(new PageView());
    // A new widget's reference is floating until a container takes it: sunk, it is ours.
    page->m_view = adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(create_web_view(web_context, controlled_by_automation))));
    page->m_address = std::string(own_origin) + "/" + std::string(config.page);

    // All listen before the page loads, so its first script already finds them and no load goes unseen.
    page->m_bridge = TRY(CommandBridge::attach(page->view(), std::string(config.label), dispatcher));
    page->m_drag_region = TRY(DragRegion::attach(page->view()));
    page->m_file_opener = std::make_unique<FileOpener>(page->view(), std::move(report_open_failure));
    page->m_file_drops = TRY(FileDrops::attach(page->view(), *page->m_file_opener));

    webkit_web_view_load_uri(page->view(), page->m_address.c_str());
    return page;
}

PageView::~PageView() = default;

} // namespace corvina::gtk
