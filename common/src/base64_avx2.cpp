// The AVX2 base64 encoder: 24 input bytes become 32 characters per step. Compiled for AVX2 through the
// function attribute, so the rest of the program stays portable; chosen at run time (base64.cpp).
#include <immintrin.h>

#include "corvina/base64.hpp"

namespace corvina {
namespace {

// 32 characters from the 24 bytes whose groups `groups` holds, spread over 32 bits each as b1 b0 b2 b1 so
// that 16-bit multiplications can move every 6-bit field into a byte of its own.
__attribute__((target("avx2"))) inline __m256i encode_groups(__m256i groups) {
    const __m256i first_third = _mm256_mulhi_epu16(_mm256_and_si256(groups, _mm256_set1_epi32(0x0fc0fc00)),
                                                   _mm256_set1_epi32(0x04000040));  // >> 10 and >> 6
    const __m256i second_fourth = _mm256_mullo_epi16(_mm256_and_si256(groups, _mm256_set1_epi32(0x003f03f0)),
                                                     _mm256_set1_epi32(0x01000010));  // << 4 and << 8
    const __m256i values = _mm256_or_si256(first_third, second_fourth);

    // A 6-bit value v becomes v + offset[class]: class 13 for A–Z (v < 26), 0 for a–z, 1–10 for 0–9,
    // 11 for "+", 12 for "/".
    const __m256i offsets = _mm256_setr_epi8(71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 65, 0, 0,  //
                                             71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 65, 0, 0);
    __m256i classes = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
    const __m256i is_uppercase = _mm256_cmpgt_epi8(_mm256_set1_epi8(26), values);
    classes = _mm256_or_si256(classes, _mm256_and_si256(is_uppercase, _mm256_set1_epi8(13)));
    return _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, classes));
}

} // namespace

__attribute__((target("avx2"))) void base64_encode_avx2(const std::uint8_t* in, std::size_t size, char* out) {
    if (size < 28) {
        base64_encode_portable(in, size, out);
        return;
    }
    // The first step loads its two 12-byte halves apart; every later one loads 32 bytes from 4 bytes before
    // the step, so that the halves sit at bytes 4–15 and 16–27 of one load.
    const __m256i spread_first = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                                  1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    const __m256i spread = _mm256_setr_epi8(5, 4, 6, 5, 8, 7, 9, 8, 11, 10, 12, 11, 14, 13, 15, 14,  //
                                            1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        encode_groups(_mm256_shuffle_epi8(_mm256_set_m128i(high, low), spread_first)));
    in += 24;
    size -= 24;
    out += 32;

    // Each load reads up to 28 bytes past the step's start.
    while (size >= 28) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in - 4));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), encode_groups(_mm256_shuffle_epi8(bytes, spread)));
        in += 24;
        size -= 24;
        out += 32;
    }
    base64_encode_portable(in, size, out);
}

} // namespace corvina
