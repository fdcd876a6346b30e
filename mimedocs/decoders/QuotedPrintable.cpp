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

char* DecodeQuotedPrintableInto(std::string_view line, char* dst)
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

void DecodeQuotedPrintableLinesAppend(Lines lines, std::string& out)
{
    // Lines are decoded into a piece on the stack and appended from there: growing `out`
    // for each line would zero the room its decoded bytes then overwrite.
    constexpr std::size_t kPiece = 16 << 10;
    char piece[kPiece];
    std::size_t i = 0;
    while (i < lines.size()) {
        char* dst = piece;
        const std::size_t first = i;
        while (i < lines.size() &&
               QuotedPrintableDecodedBound(lines[i].size()) <= kPiece - (dst - piece))
            dst = DecodeQuotedPrintableInto(lines[i++], dst);
        // Told by the lines taken, not the bytes: a soft line break alone decodes to nothing.
        if (i == first)
            DecodeQuotedPrintableAppend(lines[i++], out);  // a line longer than a piece
        else
            out.append(piece, static_cast<std::size_t>(dst - piece));
    }
}

std::string DecodeQuotedPrintable(std::string_view line)
{
    std::string out;
    DecodeQuotedPrintableAppend(line, out);
    return out;
}

}  // namespace mimedocs
