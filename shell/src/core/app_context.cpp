/*
 * Turns the built-in configuration into the context the shell runs on. The version text is parsed
 * first, so a malformed one ends the assembly with parse_version's error instead of a context.
 */
#include "app_context.hpp"

#include <charconv>
#include <string>

#include "window_icon.hpp"

namespace corvina {
namespace {

// One version component: digits only, no leading zero unless it is "0".
bool parse_component(std::string_view digits, unsigned& out) {
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return false;
    const char* end = digits.data() + digits.size();
    // from_chars stops at the first non-digit, so "3-rc" leaves stop short of end and is refused;
    // a number too large for unsigned sets error.
    auto [stop, error] = std::from_chars(digits.data(), end, out);
    return error == std::errc{} && stop == end;
}

} // namespace

Result<Version> parse_version(std::string_view text) {
    const auto first_dot = text.find('.');
    const auto second_dot = first_dot == std::string_view::npos ? first_dot : text.find('.', first_dot + 1);
    Version version{};
    if (second_dot == std::string_view::npos ||
        !parse_component(text.substr(0, first_dot), version.major) ||
        !parse_component(text.substr(first_dot + 1, second_dot - first_dot - 1), version.minor) ||
        !parse_component(text.substr(second_dot + 1), version.patch)) {
        return Error{"invalid version \"" + std::string(text) + "\": expected MAJOR.MINOR.PATCH"};
    }
    return version;
}

Result<AppContext> assemble_app_context() {
    auto version = TRY(parse_version(app_config.version));
    return AppContext{
        .config = app_config,
        .version = version,
        .pages = PageStore(embedded_pages()),
        .window_icon = default_window_icon(),
    };
}

} // namespace corvina
