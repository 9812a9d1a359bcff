#pragma once
// Reading a whole file for the page, as base64 text.
#include <cstddef>
#include <string>
#include <string_view>

#include "corvina/result.hpp"

namespace corvina {

// The largest file that is read: 512 MiB. Its base64 text (683 MiB) still fits a string of the webview's
// script engine (at most 2^31 - 1 characters) with room to spare, and the peak memory of one call (the
// text and the copies the command bridge makes on the way to the page, about 3 GB) stays within
// a desktop's means. A larger file could not reach the page anyway.
inline constexpr std::size_t max_readable_file_size = std::size_t{512} * 1024 * 1024;

// The file is read and encoded in chunks of this many bytes: a multiple of 3, so that only the last chunk
// needs padding, and small enough to stay in the processor's cache between the read and the encoding.
inline constexpr std::size_t read_chunk_size = std::size_t{3} << 16;

// The base64 text of all bytes of the regular file at `path` (used exactly as given), or the error text
// "Cannot read " + path + ": " + reason. Only regular files are read, so a FIFO or a device answers at once
// instead of blocking or never ending; a file that grows or shrinks while it is read is read to its end.
Result<std::string> read_file_as_base64(std::string_view path);

// Whether read_file_as_base64 would find a file it reads at `path`, without reading it: the same error text
// when not. For a file the page is handed to read itself, so that what it cannot read is reported at once.
Result<void> check_file_readable(std::string_view path);

} // namespace corvina
