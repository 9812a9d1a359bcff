#include "wkg_web_context.hpp"

#include "wkg_scheme.hpp"

namespace corvina::gtk {

GObjectPtr<WebKitWebContext> create_web_context(const PageStore& pages, bool allow_automation) {
    auto context = adopt(webkit_web_context_new());
    // One document, no history to go back to: the smallest caches.
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    serve_own_scheme(context.get(), pages);
    webkit_web_context_set_automation_allowed(context.get(), allow_automation);
    return context;
}

} // namespace corvina::gtk
