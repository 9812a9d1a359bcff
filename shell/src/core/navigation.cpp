/*
 * Accepts the empty page by exact match, and judges an object URL by the address after its "blob:"
 * prefix.
 */
#include "navigation.hpp"

#include "own_origin.hpp"

namespace corvina {

bool is_allowed_navigation(std::string_view address) {
    constexpr std::string_view object_url_scheme = "blob:";
    if (address == "about:blank") return true;
    if (address.starts_with(object_url_scheme)) address.remove_prefix(object_url_scheme.size());
    return is_own_origin_address(address);
}

} // namespace corvina
