/*
 * Compares an address with the own origin as plain, case-sensitive text; the answer is a view into
 * the caller's address, valid only while that text lives.
 */
#include "own_origin.hpp"

#include "app_config.hpp"

namespace corvina {

std::string_view without_query_and_fragment(std::string_view address) {
    return address.substr(0, address.find_first_of("?#"));
}

std::optional<std::string_view> own_origin_path(std::string_view address) {
    address = without_query_and_fragment(address);
    if (!address.starts_with(own_origin)) return std::nullopt;
    const auto rest = address.substr(own_origin.size());
    if (!rest.empty() && rest.front() != '/') return std::nullopt;
    return rest;
}

} // namespace corvina
