// The AVX2 base64 encoder: 24 input bytes become 32 characters per step. Compiled for AVX2 through the
// function attribute, so the rest of the program stays portable; chosen at run time (base64.cpp).
#include <immintrin.h>

#include "base64.hpp"

namespace corvina {

__attribute__((target("avx2"))) void base64_encode_avx2(const std::uint8_t* in, std::size_t size, char* out) {
    // Each 128-bit lane takes 12 bytes: four groups b0 b1 b2, each spread over 32 bits as b1 b0 b2 b1 so
    // that every 6-bit field can be moved into a byte of its own by 16-bit multiplications.
    const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                            1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    const __m256i first_and_third_fields = _mm256_set1_epi32(0x0fc0fc00);
    const __m256i first_and_third_shift = _mm256_set1_epi32(0x04000040);  // high halves: >> 10 and >> 6
    const __m256i second_and_fourth_fields = _mm256_set1_epi32(0x003f03f0);
    const __m256i second_and_fourth_shift = _mm256_set1_epi32(0x01000010);  // << 4 and << 8
    // A 6-bit value v becomes v + offset[class]: class 13 for A–Z (v < 26), 0 for a–z, 1–10 for 0–9,
    // 11 for "+", 12 for "/".
    const __m256i offsets = _mm256_setr_epi8(71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 65, 0, 0,  //
                                             71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 65, 0, 0);
    const __m256i last_lowercase = _mm256_set1_epi8(51);
    const __m256i uppercase_end = _mm256_set1_epi8(26);
    const __m256i uppercase_class = _mm256_set1_epi8(13);

    // The upper lane's load reads 16 bytes from in + 12, so 28 bytes must remain.
    while (size >= 28) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
        const __m256i groups = _mm256_shuffle_epi8(_mm256_set_m128i(high, low), spread);

        const __m256i first_third =
            _mm256_mulhi_epu16(_mm256_and_si256(groups, first_and_third_fields), first_and_third_shift);
        const __m256i second_fourth =
            _mm256_mullo_epi16(_mm256_and_si256(groups, second_and_fourth_fields), second_and_fourth_shift);
        const __m256i values = _mm256_or_si256(first_third, second_fourth);

        __m256i classes = _mm256_subs_epu8(values, last_lowercase);
        const __m256i is_uppercase = _mm256_cmpgt_epi8(uppercase_end, values);
        classes = _mm256_or_si256(classes, _mm256_and_si256(is_uppercase, uppercase_class));
        const __m256i characters = _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, classes));

        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), characters);
        in += 24;
        size -= 24;
        out += 32;
    }
    base64_encode_portable(in, size, out);
}

} // namespace corvina
