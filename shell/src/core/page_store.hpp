#pragma once
// The page store: the page directory's files, brotli-compressed into the executable at build time.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvina {

struct StoredPage {
    std::string_view key;                   // "/" + path relative to the page directory
    std::span<const std::uint8_t> brotli;   // the file's bytes as one brotli stream
};

class PageStore {
public:
    explicit PageStore(std::span<const StoredPage> pages);

    // The decompressed page for a path ("index.html" and "/index.html" name the same key), or nothing when
    // no such key is stored or its stream does not decompress. Decompresses anew on every call.
    std::optional<std::string> lookup(std::string_view path) const;

private:
    std::span<const StoredPage> m_pages;
};

// The pages embedded into this executable (generated at build time from dist/).
std::span<const StoredPage> embedded_pages();

} // namespace corvina
