#pragma once
// The file name under which a download is saved: the name the page suggests, reduced to a plain file name,
// and numbered when that name is taken, so an existing file is never overwritten.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvina {

// The last component of the suggested name; "download" when nothing usable is left ("", ".", "..").
// Differs from file_name_of on purpose: the `file_name` command tells the page what name a path has, and none
// when it has none, while a download must always be saved under some name of its own in the folder, never
// under a directory's name that a suggestion ending in "/" would give.
std::string plain_file_name(std::string_view suggested);

// "name (n).ext" for "name.ext"; a name without extension, or one that starts with its only dot, gets " (n)"
// at its end.
std::string numbered_file_name(std::string_view name, unsigned number);

// `name` if it is free, else the first free numbered form; nothing when even the last one tried is taken.
std::optional<std::string> first_free_file_name(std::string_view name,
                                                const std::function<bool(const std::string&)>& is_taken);

} // namespace corvina
