#pragma once
// Which language a text is written in, as an espeak-ng language name, from its script and, for the
// Latin script, its most frequent short words and letters. A guess for choosing a voice, nothing more.
#include <string>
#include <string_view>

namespace corvina::speech {

inline constexpr std::string_view english = "en-us";

// `text` is UTF-8; English when nothing points elsewhere.
std::string guess_language(std::string_view text);

} // namespace corvina::speech
