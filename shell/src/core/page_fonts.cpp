#include "page_fonts.hpp"

namespace corvina {

std::optional<FontAliases> aliases_for_passed_families(std::span<const std::string_view> list,
                                                       const FaceLookup& face_for) {
    std::vector<std::string> passed;
    for (const std::string_view family : list) {
        if (auto face = face_for(family)) {
            if (passed.empty()) return std::nullopt;
            return FontAliases{.families = std::move(passed), .face = std::move(*face)};
        }
        passed.emplace_back(family);
    }
    return std::nullopt;
}

} // namespace corvina
