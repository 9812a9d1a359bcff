#include "gio_media_types.hpp"

#include <gio/gio.h>

#include <string>

#include "glib_handles.hpp"

namespace corvina::gtk {
namespace {

std::optional<std::string> mime_type_of(const gchar* content_type) {
    const GCharPtr mime(g_content_type_get_mime_type(content_type));
    if (!mime) return std::nullopt;
    return std::string(mime.get());
}

} // namespace

// Text formats are left to the name: the database's guesses for plain text are unreliable (a script can come
// out as MATLAB source, a style sheet as C).
std::optional<std::string> GioMediaTypes::of_content(std::string_view bytes) const {
    gboolean uncertain = TRUE;
    const GCharPtr type(g_content_type_guess(nullptr, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                                             &uncertain));
    if (!type || uncertain || g_content_type_is_unknown(type.get()) || g_content_type_is_a(type.get(), "text/plain")) {
        return std::nullopt;
    }
    return mime_type_of(type.get());
}

std::optional<std::string> GioMediaTypes::of_name(std::string_view name) const {
    const GCharPtr type(g_content_type_guess(std::string(name).c_str(), nullptr, 0, nullptr));
    if (!type || g_content_type_is_unknown(type.get())) return std::nullopt;
    return mime_type_of(type.get());
}

} // namespace corvina::gtk
