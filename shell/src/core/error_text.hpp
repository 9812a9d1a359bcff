#pragma once
// Error texts on their way to the page's script. The webview takes a rejection's text as a C string, so a NUL
// inside it (from a path the page sent, say) would end the text there and lose the rest.
#include <string>
#include <string_view>

namespace corvina {

// U+2400 SYMBOL FOR NULL, the character that stands for a NUL where one cannot be shown.
inline constexpr std::string_view nul_symbol = "\xE2\x90\x80";

// `text` with every NUL byte replaced by the symbol for NUL, so the whole text crosses as a C string.
std::string error_text_for_script(std::string_view text);

} // namespace corvina
