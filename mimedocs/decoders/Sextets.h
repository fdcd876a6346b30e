// Groups of four 6-bit values packed into three bytes, as base64 and uuencode both pack
// them, 32 characters to 24 bytes in one AVX2 register. The decoders ask HasAvx2 once and
// then take their AVX2 path or their portable one.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MIMEDOCS_SEXTETS_AVX2 1
#include <immintrin.h>
#endif

#include "classlib/Cpu.h"

namespace mimedocs {

#if defined(MIMEDOCS_SEXTETS_AVX2)

// 32 values of 0..63, a group of four in each 32-bit lane with its first in the lowest
// byte, to their 24 bytes in the register's first 24 bytes (the last 8 are left over). The
// values are merged pairwise by multiply-adds into 24-bit groups, whose bytes are then
// reversed and packed together.
__attribute__((target("avx2"))) inline __m256i PackSextetsAvx2(__m256i values)
{
    const __m256i pairs = _mm256_set1_epi32(0x01400140);  // a * 64 + b, c * 64 + d
    const __m256i quads = _mm256_set1_epi32(0x00011000);  // ab * 4096 + cd
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                                           2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    const __m256i merged = _mm256_madd_epi16(_mm256_maddubs_epi16(values, pairs), quads);
    return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(merged, order), lanes);
}

#endif

}  // namespace mimedocs
