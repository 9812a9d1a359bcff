/*
 * Finds a page by a linear search over the keys and decompresses its stream into a new string. The
 * store keeps only a view of the table, which must outlive it.
 */
#include "page_store.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace corvina {
namespace {

struct BrotliDecoderDeleter {
    void operator()(BrotliDecoderState* decoder) const { BrotliDecoderDestroyInstance(decoder); }
};

// The whole stream decompressed, or nothing when it is not one complete, valid brotli stream.
std::optional<std::string> decompress(std::span<const std::uint8_t> stream) {
    const std::unique_ptr<BrotliDecoderState, BrotliDecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return std::nullopt;
    std::size_t available_in = stream.size();
    const std::uint8_t* next_in = stream.data();
    std::string bytes;
    for (;;) {
        // With no output buffer offered, the decoder keeps its output inside and
        // BrotliDecoderTakeOutput hands it over. The chunk is copied at once, since the next
        // decoder call may invalidate it.
        std::size_t available_out = 0;
        const auto status =
            BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, nullptr, nullptr);
        std::size_t chunk_size = 0;
        const std::uint8_t* chunk = BrotliDecoderTakeOutput(decoder.get(), &chunk_size);
        bytes.append(reinterpret_cast<const char*>(chunk), chunk_size);
        if (status == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        // Anything left over after the end of the stream counts as corruption too.
        if (status == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0) return bytes;
        // Also reached when the decoder wants more input: the whole stream was given at the start,
        // so it must be cut short.
        return std::nullopt;
    }
}

} // namespace

PageStore::PageStore(std::span<const StoredPage> pages) : m_pages(pages) {}

std::optional<std::string> PageStore::lookup(std::string_view path) const {
    // Only a missing "/" is added, so the empty path looks for the key "/".
    const std::string key = path.starts_with('/') ? std::string(path) : "/" + std::string(path);
    const auto page = std::find_if(m_pages.begin(), m_pages.end(), [&](const auto& stored) { return stored.key == key; });
    if (page == m_pages.end()) return std::nullopt;
    return decompress(page->brotli);
}

} // namespace corvina
