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
    auto bridge = CommandBridge::attach(page->view(), std::string(config.label), dispatcher);
    if (!bridge) return Error{bridge.error()};
    page->m_bridge = std::move(bridge).value();
    auto drag_region = DragRegion::attach(page->view());
    if (!drag_region) return Error{drag_region.error()};
    page->m_drag_region = std::move(drag_region).value();
    page->m_file_opener = std::make_unique<FileOpener>(page->view(), std::move(report_open_failure));
    auto file_drops = FileDrops::attach(page->view(), *page->m_file_opener);
    if (!file_drops) return Error{file_drops.error()};
    page->m_file_drops = std::move(file_drops).value();

    webkit_web_view_load_uri(page->view(), page->m_address.c_str());
    return page;
}

PageView::~PageView() = default;

} // namespace corvina::gtk
