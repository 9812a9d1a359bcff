/*
 * Turns bytes into base64 text and back. Encoding goes through a function pointer, picked by
 * processor support on the first append, that fills memory the string already owns; decoding looks
 * characters up in groups of four and gives up at the first bad one. Both lookup tables are built
 * at compile time from one alphabet string, so the two directions agree on it. A whole encoding
 * first reserves its memory and advises huge pages, then appends, because the advice helps only
 * before the pages are touched.
 */
#include "corvina/base64.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "corvina/huge_pages.hpp"

namespace corvina {
namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// pairs[2 * v], pairs[2 * v + 1]: the two characters for the 12-bit value v.
constexpr auto pairs = [] {
    // The bytes "fo" begin with the 12 bits 0x666: its top six are 25, "Z", and its low six are
    // 38, "m", so that entry holds "Zm".
    std::array<char, 2 * 4096> table{};
    for (std::size_t value = 0; value < 4096; ++value) {
        table[2 * value] = alphabet[value >> 6];
        table[2 * value + 1] = alphabet[value & 63];
    }
    return table;
}();

// It must have a bit set above the low six: the decoder ORs four values and compares the result
// with 63 once, so one marker spoils the group.
constexpr std::uint8_t not_in_alphabet = 0xff;

// The 6-bit value of each character of the alphabet; not_in_alphabet for every other byte.
constexpr auto values = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(not_in_alphabet);
    for (std::uint8_t value = 0; value < 64; ++value) table[static_cast<unsigned char>(alphabet[value])] = value;
    return table;
}();

} // namespace

void base64_encode_portable(const std::uint8_t* in, std::size_t size, char* out) {
    // Two groups per step from one 8-byte load (6 bytes used), while 8 bytes remain.
    const std::uint8_t* const end = in + size;
    // The bound is 8 although a step uses 6, since the load would otherwise read past the input.
    for (; end - in >= 8; in += 6, out += 8) {
        std::uint64_t word;
        std::memcpy(&word, in, 8);
        // After the swap in[0] is in the top bits, so the shifts take the 12-bit fields in input
        // order. The low 16 bits belong to the next step, which loads them again.
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        std::memcpy(out, &pairs[2 * (word >> 52)], 2);
        std::memcpy(out + 2, &pairs[2 * ((word >> 40) & 0xfff)], 2);
        std::memcpy(out + 4, &pairs[2 * ((word >> 28) & 0xfff)], 2);
        std::memcpy(out + 6, &pairs[2 * ((word >> 16) & 0xfff)], 2);
    }
    size = static_cast<std::size_t>(end - in);
    // At most 7 bytes are left here: up to two whole groups, then a remainder of 0 to 2.
    const std::uint8_t* const whole_groups_end = in + size / 3 * 3;
    for (; in != whole_groups_end; in += 3, out += 4) {
        const std::uint32_t group = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
        std::memcpy(out, &pairs[2 * (group >> 12)], 2);
        std::memcpy(out + 2, &pairs[2 * (group & 0xfff)], 2);
    }
    switch (size % 3) {
    case 1: {
        // The 8 bits are filled up with four zeros to make one pair: "f" is 0x66, the pair value
        // 0x660, giving "Zg==".
        const std::uint32_t group = std::uint32_t{in[0]} << 16;
        std::memcpy(out, &pairs[2 * (group >> 12)], 2);
        out[2] = '=';
        out[3] = '=';
        break;
    }
    case 2: {
        const std::uint32_t group = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8;
        std::memcpy(out, &pairs[2 * (group >> 12)], 2);
        // The third character holds the last four bits and two zeros: for "fo" these are 111100,
        // 60, so the text is "Zm8=".
        out[2] = alphabet[(group >> 6) & 63];
        out[3] = '=';
        break;
    }
    default:
        break;
    }
}

bool cpu_has_avx2() {
    static const bool has_avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has_avx2;
}

Base64Encoder fastest_base64_encoder() { return cpu_has_avx2() ? base64_encode_avx2 : base64_encode_portable; }

std::string base64_text_with_room_for(std::size_t byte_count) {
    const auto size = base64_encoded_size(byte_count);
    std::string text;
    text.reserve(size);  // allocated, not yet touched
    advise_huge_pages(text.data(), size);
    return text;
}

void base64_append(std::string& text, std::span<const std::uint8_t> bytes) {
    static const Base64Encoder encode = fastest_base64_encoder();
    const auto start = text.size();
    // The resize can move the buffer, so the place to write is kept as an offset and data() is
    // read afterwards.
    text.resize(start + base64_encoded_size(bytes.size()));
    encode(bytes.data(), bytes.size(), text.data() + start);
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    auto text = base64_text_with_room_for(bytes.size());
    base64_append(text, bytes);
    return text;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    // This must come before the last group is copied, because size() - 4 would wrap around for an
    // empty text.
    if (text.empty()) return std::vector<std::uint8_t>{};
    // At most two "=" count as padding. In "Z===" the second character stays "=" and fails the
    // lookup.
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    // The last group is read as if its padding were "A"s; the bytes those stand for are dropped at the end.
    char last_group[4];
    text.copy(last_group, 4, text.size() - 4);
    std::fill(last_group + 4 - padding, last_group + 4, 'A');

    // Sized as if no group were padded, then trimmed: "Zg==" decodes to 3 bytes, of which 1 is
    // kept.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    std::uint8_t* out = bytes.data();
    const auto decode_group = [&](const char* group) {
        const std::uint32_t v0 = values[static_cast<unsigned char>(group[0])];
        const std::uint32_t v1 = values[static_cast<unsigned char>(group[1])];
        const std::uint32_t v2 = values[static_cast<unsigned char>(group[2])];
        const std::uint32_t v3 = values[static_cast<unsigned char>(group[3])];
        if ((v0 | v1 | v2 | v3) > 63) return false;  // a character outside the alphabet has more than six bits
        const std::uint32_t quantum = v0 << 18 | v1 << 12 | v2 << 6 | v3;
        out[0] = static_cast<std::uint8_t>(quantum >> 16);
        out[1] = static_cast<std::uint8_t>(quantum >> 8);
        out[2] = static_cast<std::uint8_t>(quantum);
        out += 3;
        return true;
    };
    const char* const last = text.data() + text.size() - 4;
    // These groups are read unpatched, so a "=" in them is refused: "Zg==Zg==" fails at its first
    // group.
    for (const char* group = text.data(); group != last; group += 4) {
        if (!decode_group(group)) return std::nullopt;
    }
    if (!decode_group(last_group)) return std::nullopt;
    bytes.resize(bytes.size() - padding);
    return bytes;
}

} // namespace corvina
