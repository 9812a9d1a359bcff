#include "http/request_head.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace corvina::speech {
namespace {

std::string lower_case(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lowered;
}

// The value of header `name` (given in lower case with its colon) in a lower-cased head, without the
// blanks around it.
std::optional<std::string_view> header_value(std::string_view head, std::string_view name) {
    for (std::size_t line = head.find('\n'); line != std::string_view::npos; line = head.find('\n', line + 1)) {
        const std::string_view rest = head.substr(line + 1);
        if (rest.substr(0, name.size()) != name) continue;
        std::string_view value = rest.substr(name.size(), rest.find('\n') - name.size());
        const auto first = value.find_first_not_of(" \t");
        if (first == std::string_view::npos) return std::string_view{};
        return value.substr(first, value.find_last_not_of(" \t\r") - first + 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::size_t> complete_head_length(std::string_view bytes) {
    // Lines end in CRLF; a bare LF is taken too, as cpp-httplib's own reader takes it.
    for (std::size_t end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n', end + 1)) {
        if (end + 1 < bytes.size() && bytes[end + 1] == '\n') return end + 2;
        if (end + 2 < bytes.size() && bytes[end + 1] == '\r' && bytes[end + 2] == '\n') return end + 3;
    }
    return std::nullopt;
}

bool answered_from_head(std::string_view head) {
    const std::string lowered = lower_case(head);
    const std::string_view method = std::string_view(lowered).substr(0, lowered.find(' '));
    if (method != "get" && method != "head" && method != "options") return false;
    if (header_value(lowered, "transfer-encoding:")) return false;
    const auto length = header_value(lowered, "content-length:");
    return !length || length->find_first_not_of('0') == std::string_view::npos;
}

} // namespace corvina::speech
