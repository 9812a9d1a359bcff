// Any bytes through every base64 encoder of the program (portable and AVX2): all give the same text of
// 4 × ⌈n / 3⌉ characters, which GLib's decoder and ours turn back into the bytes. The same bytes read as a
// text: whatever our decoder accepts, GLib's decoder reads as the same bytes.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "corvina/base64.hpp"
#include "fuzz_check.hpp"

namespace {

bool glib_decodes_to(const std::string& text, std::span<const std::uint8_t> bytes) {
    gsize length = 0;
    guchar* decoded = g_base64_decode(text.c_str(), &length);
    const bool same = length == bytes.size() && (length == 0 || std::memcmp(decoded, bytes.data(), length) == 0);
    g_free(decoded);
    return same;
}

bool only_alphabet_with_final_padding(const std::string& text) {
    const auto padding = text.find('=');
    if (padding != std::string::npos && (text.size() - padding > 2 || text.find_first_not_of('=', padding) != std::string::npos))
        return false;
    return text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::string text = corvina::base64_encode(bytes);
    FUZZ_CHECK(text.size() == corvina::base64_encoded_size(size));
    FUZZ_CHECK(only_alphabet_with_final_padding(text));
    FUZZ_CHECK(glib_decodes_to(text, bytes));

    std::string portable(text.size(), '\0');
    corvina::base64_encode_portable(data, size, portable.data());
    FUZZ_CHECK(portable == text);
    if (corvina::cpu_has_avx2()) {
        std::string vector(text.size(), '\0');
        corvina::base64_encode_avx2(data, size, vector.data());
        FUZZ_CHECK(vector == text);
    }

    const auto back = corvina::base64_decode(text);
    FUZZ_CHECK(back && back->size() == size && std::equal(back->begin(), back->end(), bytes.begin()));

    const std::string as_text(reinterpret_cast<const char*>(data), size);
    if (const auto decoded = corvina::base64_decode(as_text)) {
        FUZZ_CHECK(only_alphabet_with_final_padding(as_text) && as_text.size() % 4 == 0);
        FUZZ_CHECK(glib_decodes_to(as_text, *decoded));
    }
    return 0;
}
