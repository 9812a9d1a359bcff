#include "fontconfig_page_fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/page_fonts.hpp"
#include "glib_handles.hpp"

namespace corvina::gtk {
namespace {

struct PatternFree {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternFree>;

struct FcStrFreer {
    void operator()(FcChar8* text) const { FcStrFree(text); }
};

const char* text(const FcChar8* value) { return reinterpret_cast<const char*>(value); }

// The generic families the web engine takes whatever face fontconfig gives for them.
bool is_generic(std::string_view family) {
    for (const std::string_view generic : {"sans", "sans-serif", "serif", "monospace", "fantasy", "cursive"}) {
        if (g_ascii_strcasecmp(std::string(family).c_str(), std::string(generic).c_str()) == 0) return true;
    }
    return false;
}

// The face family fontconfig answers for `family`, where WebKitGTK keeps that answer: a generic family, or an
// answer that is the family asked for after the desktop's own substitutions or one bound strongly to it (its
// rule with fontconfig 2.13.95 and later). Otherwise WebKit passes on to the font list's next family.
std::optional<std::string> face_taken_for(std::string_view family) {
    const PatternPtr pattern(FcPatternCreate());
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcChar8* configured = nullptr;
    if (FcPatternGetString(pattern.get(), FC_FAMILY, 0, &configured) != FcResultMatch) return std::nullopt;

    FcResult result;
    const PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    FcChar8* face = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &face) != FcResultMatch) return std::nullopt;
    if (is_generic(family)) return text(face);
    FcValue value;
    FcValueBinding binding;
    for (int index = 0; FcPatternGetWithBinding(match.get(), FC_FAMILY, index, &value, &binding) == FcResultMatch;
         ++index) {
        if (binding == FcValueBindingStrong || g_ascii_strcasecmp(text(value.u.s), text(configured)) == 0) {
            return text(face);
        }
    }
    return std::nullopt;
}

// The desktop's interface font, as WebKitGTK names it: the toolkit's font name without its size.
std::string interface_font_family() {
    gchar* name = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-font-name", &name, nullptr);
    const GCharPtr owned(name);
    std::string family = owned ? owned.get() : "";
    if (const auto space = family.rfind(' '); space != std::string::npos) family.resize(space);
    return family;
}

// The face the rest of the page's list, system-ui and then sans-serif, comes to, where WebKitGTK's versions agree
// on it: 2.50 asks fontconfig for "system-ui" by that name, later ones for the desktop's interface font.
std::optional<std::string> rest_of_list_face() {
    const auto generic = face_taken_for("sans-serif");
    const auto by_name = face_taken_for("system-ui");
    const auto interface_font = face_taken_for(interface_font_family());
    const auto older = by_name ? by_name : generic;
    const auto newer = interface_font ? interface_font : generic;
    if (older != newer) return std::nullopt;
    return older;
}

std::string configuration(const char* desktop_configuration, const FontAliases& aliases) {
    std::string file = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                       "<!-- Corvina's page fonts: the desktop's configuration, and aliases for its web processes -->\n"
                       "<fontconfig>\n";
    file += GCharPtr(g_markup_printf_escaped("  <include>%s</include>\n", desktop_configuration)).get();
    for (const auto& family : aliases.families) {
        file += GCharPtr(g_markup_printf_escaped("  <alias binding=\"strong\"><family>%s</family>"
                                                 "<prefer><family>%s</family></prefer></alias>\n",
                                                 family.c_str(), aliases.face.c_str()))
                    .get();
    }
    return file + "</fontconfig>\n";
}

} // namespace

std::optional<std::string> alias_passed_page_fonts(std::string_view application_identifier) {
    // Also starts this process's fontconfig with the desktop's configuration, before the variable is set.
    const std::unique_ptr<FcChar8, FcStrFreer> desktop_configuration(FcConfigGetFilename(nullptr, nullptr));
    if (!desktop_configuration || !g_file_test(text(desktop_configuration.get()), G_FILE_TEST_IS_REGULAR)) {
        return std::nullopt;
    }
    const auto aliases = aliases_for_passed_families(page_foreign_font_families, face_taken_for, rest_of_list_face());
    if (!aliases) return std::nullopt;

    const std::string identifier(application_identifier);
    const GCharPtr folder(g_build_filename(g_get_user_runtime_dir(), identifier.c_str(), nullptr));
    const GCharPtr file(g_build_filename(folder.get(), "page-fonts.conf", nullptr));
    const std::string contents = configuration(text(desktop_configuration.get()), *aliases);
    if (g_mkdir_with_parents(folder.get(), 0700) != 0) return std::nullopt;
    if (!g_file_set_contents(file.get(), contents.data(), static_cast<gssize>(contents.size()), nullptr)) {
        return std::nullopt;
    }
    g_setenv("FONTCONFIG_FILE", file.get(), TRUE);
    return std::string(folder.get());
}

} // namespace corvina::gtk
