/*
 * Copies the text byte by byte; the result outgrows its reserved size when one-byte NULs become
 * three-byte symbols.
 */
#include "error_text.hpp"

namespace corvina {

std::string error_text_for_script(std::string_view text) {
    std::string whole;
    whole.reserve(text.size());
    for (const char character : text) {
        if (character == '\0') {
            whole += nul_symbol;
        } else {
            whole += character;
        }
    }
    return whole;
}

} // namespace corvina
