#include "decoders/QuotedPrintable.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "classlib/Ascii.h"

namespace mimedocs {

namespace {

// Decodes the "=" at `at`, whose two bytes after it can be read, into `dst`; returns the
// byte after what it read.
inline const char* DecodeEquals(const char* at, char* dst)
{
    const int hi = HexValue(at[1]);
    const int lo = HexValue(at[2]);
    const bool escape = (hi | lo) >= 0;
    // Not an escape (RFC 2045 6.7, note 1): the "=" stands for itself and the next character
    // may begin one.
    *dst = escape ? static_cast<char>(hi * 16 + lo) : '=';
    return at + (escape ? 3 : 1);
}

}  // namespace

char* QuotedPrintableCodec::Into(std::string_view line, char* dst, State&)
{
    // The soft line break goes before the escapes are looked at, so "abc==" keeps one "=".
    const bool soft = !line.empty() && line.back() == '=';
    if (soft)
        line.remove_suffix(1);

    const char* src = line.data();
    const char* const end = src + line.size();
#if defined(__SSE2__)
    // Sixteen bytes a step, stored as they stand; then each "=" among them is decoded and the
    // bytes after it stored again from their new place, so that text dense with escapes
    // (French, say) is not read again from each one. A store may reach past what is final,
    // which later bytes overwrite, but never past what the line itself would fill. The step
    // needs two bytes past its sixteen for an escape on its last byte.
    const __m128i equals = _mm_set1_epi8('=');
    while (end - src >= 18) {
        const char* const step = src;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, equals)));
        for (; mask != 0; mask &= mask - 1) {
            const char* const at = step + __builtin_ctz(mask);
            dst += at - src;  // the bytes before it are in place
            src = DecodeEquals(at, dst++);
            if (end - src < 16)
                goto rest;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
        }
        if (src < step + 16) {
            dst += step + 16 - src;
            src = step + 16;
        }
    }
rest:
#endif
    while (src != end) {
        if (*src != '=')
            *dst++ = *src++;
        else if (end - src >= 3)
            src = DecodeEquals(src, dst++);
        else
            *dst++ = *src++;
    }
    if (!soft) {
        *dst++ = '\r';
        *dst++ = '\n';
    }
    return dst;
}

template char* DecodeLinesInto<QuotedPrintableCodec>(Lines, char*, NoState&);

}  // namespace mimedocs
