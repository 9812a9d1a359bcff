/*
 * Finds a path's file name in one pass over its pieces, remembering the kind of the last piece
 * that counted.
 */
#include "file_name.hpp"

#include <algorithm>

namespace corvina {

std::optional<std::string> file_name_of(std::string_view path) {
    enum class Component { none, root, current_directory, parent_directory, name };
    const bool rooted = path.starts_with('/');
    Component last = rooted ? Component::root : Component::none;
    std::string_view last_name;

    std::size_t start = 0;
    while (start <= path.size()) {
        // After the last "/" find gives npos; min turns that into the path's end, so end + 1
        // passes the size and stops the loop.
        const auto end = std::min(path.find('/', start), path.size());
        const auto piece = path.substr(start, end - start);
        if (piece == ".") {
            // Elsewhere "." leaves the last kind alone: "a/." still gives "a".
            if (!rooted && start == 0) last = Component::current_directory;
        } else if (piece == "..") {
            last = Component::parent_directory;
        } else if (!piece.empty()) {
            last = Component::name;
            last_name = piece;
        }
        start = end + 1;
    }
    if (last != Component::name) return std::nullopt;
    return std::string(last_name);
}

} // namespace corvina
