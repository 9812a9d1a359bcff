#pragma once
#include <webkit2/webkit2.h>

#include "core/page_store.hpp"

namespace corvina::gtk {

// Answers every request on the own scheme from the page store; `pages` must outlive the context.
void serve_own_scheme(WebKitWebContext* context, const PageStore& pages);

} // namespace corvina::gtk
