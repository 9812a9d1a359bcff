#pragma once
// Owning handle for memory that GLib hands over with g_free as its release ("transfer full" strings).
#include <glib.h>

#include <memory>

namespace corvina {

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

} // namespace corvina
