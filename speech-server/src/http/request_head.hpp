#pragma once
// What the server needs to know of a request before a thread reads it: whether its head (request line and
// headers) has arrived whole, and whether a body follows it.
#include <cstddef>
#include <optional>
#include <string_view>

namespace corvina::speech {

// The length of the head at the start of `bytes`, its blank line included, once it is all there.
std::optional<std::size_t> complete_head_length(std::string_view bytes);

// True for a request that is answered from its head alone: a GET, HEAD or OPTIONS with no body announced.
bool answered_from_head(std::string_view head);

} // namespace corvina::speech
