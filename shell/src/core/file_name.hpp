#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace corvina {

// The file name of a path: its last component when that is a name, as the unchanged characters of the path.
// Only "/" separates; empty pieces and "." pieces are dropped, except a "." that begins a path without root
// (the current directory). Nothing for the empty path, or when the last component is the root, the current
// directory or "..". Never touches the file system. (Downloads name their files by plain_file_name instead;
// download_name.hpp says why the two rules differ.)
std::optional<std::string> file_name_of(std::string_view path);

} // namespace corvina
