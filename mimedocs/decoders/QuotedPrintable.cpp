#include "decoders/QuotedPrintable.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "classlib/Ascii.h"

namespace mimedocs {

char* DecodeQuotedPrintableInto(std::string_view line, char* dst)
{
    // The soft line break goes before the escapes are looked at, so "abc==" keeps one "=".
    const bool soft = !line.empty() && line.back() == '=';
    if (soft)
        line.remove_suffix(1);

    const char* src = line.data();
    const char* const end = src + line.size();
    for (;;) {
        // Text up to the next "=" is copied as it stands, sixteen bytes a step where the
        // line has that many left; a step may store bytes past the "=", which the bytes
        // after it overwrite, and never past what the line itself would fill.
#if defined(__SSE2__)
        const __m128i equals = _mm_set1_epi8('=');
        while (end - src >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
            const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, equals)));
            if (mask != 0) {
                const auto k = static_cast<unsigned>(__builtin_ctz(mask));
                src += k;
                dst += k;
                break;
            }
            src += 16;
            dst += 16;
        }
#endif
        while (src != end && *src != '=')
            *dst++ = *src++;
        if (src == end)
            break;
        // At an "=".
        int hi = -1;
        int lo = -1;
        if (end - src >= 3) {
            hi = kHexValue[static_cast<unsigned char>(src[1])];
            lo = kHexValue[static_cast<unsigned char>(src[2])];
        }
        if ((hi | lo) >= 0) {
            *dst++ = static_cast<char>(hi * 16 + lo);
            src += 3;
        } else {
            // Not an escape (RFC 2045 6.7, note 1): the "=" stands for itself and the next
            // character may begin one.
            *dst++ = '=';
            src += 1;
        }
    }
    if (!soft) {
        *dst++ = '\r';
        *dst++ = '\n';
    }
    return dst;
}

char* DecodeQuotedPrintableLinesInto(Lines lines, char* dst)
{
    for (const auto line : lines)
        dst = DecodeQuotedPrintableInto(line, dst);
    return dst;
}

void DecodeQuotedPrintableAppend(std::string_view line, std::string& out)
{
    const std::size_t start = out.size();
    out.resize(start + QuotedPrintableDecodedBound(line.size()));
    char* const stop = DecodeQuotedPrintableInto(line, out.data() + start);
    out.resize(static_cast<std::size_t>(stop - out.data()));
}

std::string DecodeQuotedPrintable(std::string_view line)
{
    std::string out;
    DecodeQuotedPrintableAppend(line, out);
    return out;
}

}  // namespace mimedocs
