/*
 * Reduces a suggested name to its last path component and, as a separate step, probes numbered
 * variants of a name through the caller's is_taken test. Nothing here touches the file system
 * itself.
 */
#include "download_name.hpp"

namespace corvina {
namespace {

// Gives up after this many numbered names instead of searching forever.
constexpr unsigned last_number_tried = 9999;

} // namespace

std::string plain_file_name(std::string_view suggested) {
    const auto slash = suggested.find_last_of('/');
    if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
    if (suggested.empty() || suggested == "." || suggested == "..") return "download";
    return std::string(suggested);
}

std::string numbered_file_name(std::string_view name, unsigned number) {
    auto dot = name.find_last_of('.');
    // A leading dot starts no extension: ".profile" becomes ".profile (1)", while "a.tar.gz"
    // splits at its last dot into "a.tar (1).gz".
    if (dot == 0) dot = std::string_view::npos;
    const std::string_view stem = name.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
    return std::string(stem) + " (" + std::to_string(number) + ")" + std::string(extension);
}

std::optional<std::string> first_free_file_name(std::string_view name,
                                                const std::function<bool(const std::string&)>& is_taken) {
    std::string candidate(name);
    for (unsigned number = 1; is_taken(candidate); ++number) {
        // Reached with 10000 only after the form numbered 9999 was found taken, so that one is
        // still tried.
        if (number > last_number_tried) return std::nullopt;
        candidate = numbered_file_name(name, number);
    }
    return candidate;
}

} // namespace corvina
