/*
 * Walks the font list in order, collecting families the lookup passes over until one yields the
 * face they will stand for.
 */
#include "page_fonts.hpp"

namespace corvina {

std::optional<FontAliases> aliases_for_passed_families(std::span<const std::string_view> families,
                                                       const FaceLookup& face_for,
                                                       const std::optional<std::string>& rest_face) {
    std::vector<std::string> passed;
    std::optional<std::string> face = rest_face;
    for (const std::string_view family : families) {
        if (auto taken = face_for(family)) {
            face = std::move(taken);
            // Later families are not looked up: if A is passed and B gives face F, only A becomes
            // an alias of F.
            break;
        }
        passed.emplace_back(family);
    }
    // An empty `families` also ends here, even with a `rest_face`.
    if (passed.empty() || !face) return std::nullopt;
    return FontAliases{.families = std::move(passed), .face = std::move(*face)};
}

} // namespace corvina
