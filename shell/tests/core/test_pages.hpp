#pragma once
// A small page store for tests, compressed with the real brotli encoder.
#include <brotli/encode.h>

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/page_store.hpp"

namespace corvina::testing {

inline std::vector<std::uint8_t> brotli_compress(std::string_view content) {
    std::vector<std::uint8_t> stream(BrotliEncoderMaxCompressedSize(content.size()) + 16);
    std::size_t size = stream.size();
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                               reinterpret_cast<const std::uint8_t*>(content.data()), &size, stream.data())) {
        throw std::runtime_error("brotli compression failed");
    }
    stream.resize(size);
    return stream;
}

class TestPages {
public:
    TestPages& add(std::string key, std::string_view content) { return add_stream(std::move(key), brotli_compress(content)); }

    // Stores the bytes as they are, as if they were the page's brotli stream.
    TestPages& add_stream(std::string key, std::vector<std::uint8_t> stream) {
        // Deques keep their elements in place, so the views into them stay valid.
        const auto& stored_key = m_keys.emplace_back(std::move(key));
        const auto& stored_stream = m_streams.emplace_back(std::move(stream));
        m_pages.push_back({stored_key, stored_stream});
        return *this;
    }

    PageStore store() const { return PageStore(m_pages); }

private:
    std::deque<std::string> m_keys;
    std::deque<std::vector<std::uint8_t>> m_streams;
    std::vector<StoredPage> m_pages;
};

} // namespace corvina::testing
