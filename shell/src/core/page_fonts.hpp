#pragma once
// The page's font list begins with the system fonts of other desktops. WebKitGTK asks fontconfig for such a
// family by name, and turns down an answer that is not that family, for every size and weight the page sets:
// where the desktop lacks them, tens of milliseconds go by before the page's first script can run. Named as
// aliases of the face the list comes to anyway, they are found at once, and the page looks the same.
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvina {

// The families before system-ui and sans-serif in the page's font list (dist/index.html), in its order.
inline constexpr std::array<std::string_view, 3> page_foreign_font_families = {"-apple-system", "BlinkMacSystemFont",
                                                                               "Segoe UI"};

// Families to alias and the face family they stand for.
struct FontAliases {
    std::vector<std::string> families;
    std::string face;

    bool operator==(const FontAliases&) const = default;
};

// The face the web engine takes for a family, or nothing where it passes on to the list's next family.
using FaceLookup = std::function<std::optional<std::string>(std::string_view family)>;

// The families of `families` the engine passes, up to the first one it takes, as aliases of that family's face
// or, where it takes none of them, of `rest_face` (the face the rest of the list comes to, where it is known).
// Nothing when it takes the first family, or no face is known.
std::optional<FontAliases> aliases_for_passed_families(std::span<const std::string_view> families,
                                                       const FaceLookup& face_for,
                                                       const std::optional<std::string>& rest_face);

} // namespace corvina
