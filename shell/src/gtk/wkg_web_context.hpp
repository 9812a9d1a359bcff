#pragma once
#include <webkit2/webkit2.h>

#include "core/page_store.hpp"
#include "glib_handles.hpp"

namespace corvina::gtk {

// The web context of the shell's web views: it answers the own scheme from `pages` (which must outlive it),
// keeps the memory footprint of a single-document viewer, and allows a WebDriver session only when asked.
GObjectPtr<WebKitWebContext> create_web_context(const PageStore& pages, bool allow_automation);

} // namespace corvina::gtk
