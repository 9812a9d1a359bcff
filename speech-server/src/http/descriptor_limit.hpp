#pragma once
// Each connection the server holds is an open descriptor; the per-process limit on them bounds how many
// connections it can hold.
#include <cstddef>

namespace corvina::speech {

// Raises the soft limit on open descriptors to the hard limit and returns the limit now in effect.
std::size_t raise_descriptor_limit();

// The connections to hold at most under a limit of `descriptors`; the rest stay free for the engines'
// files, the log and the event loop.
std::size_t connection_cap(std::size_t descriptors);

} // namespace corvina::speech
