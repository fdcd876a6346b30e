#include "decoders/TextShape.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mimedocs {

namespace {

constexpr std::size_t kNotFound = std::string_view::npos;

// The position of the first byte above 7F, or kNotFound.
std::size_t FirstNonAscii(std::string_view text)
{
    const char* const begin = text.data();
    const char* p = begin;
    const char* const end = p + text.size();
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (const int mask = _mm_movemask_epi8(v); mask != 0)
            return static_cast<std::size_t>(p - begin) +
                   static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if ((word & 0x8080808080808080ULL) != 0)
            break;
    }
    for (; p != end; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return static_cast<std::size_t>(p - begin);
    return kNotFound;
}

bool InRange(unsigned char c, unsigned char low, unsigned char high)
{
    return c >= low && c <= high;
}

}  // namespace

bool IsAscii(std::string_view text) { return FirstNonAscii(text) == kNotFound; }

bool IsUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p != end) {
        if (*p < 0x80) {
            const std::size_t high = FirstNonAscii(std::string_view(
                reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)));
            if (high == kNotFound)
                return true;
            p += high;
        }
        // RFC 3629's UTF8-tail ranges for the second byte.
        const unsigned char c = *p;
        int tail;
        unsigned char low = 0x80, high = 0xBF;
        if (InRange(c, 0xC2, 0xDF)) {
            tail = 1;
        } else if (InRange(c, 0xE0, 0xEF)) {
            tail = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (InRange(c, 0xF0, 0xF4)) {
            tail = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (end - p <= tail || !InRange(p[1], low, high))
            return false;
        for (int i = 2; i <= tail; ++i)
            if (!InRange(p[i], 0x80, 0xBF))
                return false;
        p += tail + 1;
    }
    return true;
}

void TextShape::Add(std::string_view piece)
{
    // Invalid UTF-8 holds a byte above 7F: once it is seen, nothing more is to be learnt.
    if (!utf8)
        return;
    const std::size_t high = FirstNonAscii(piece);
    if (high == kNotFound)
        return;
    ascii = false;
    utf8 = IsUtf8(piece.substr(high));
}

TextShape ShapeOf(std::string_view text)
{
    TextShape shape;
    shape.Add(text);
    return shape;
}

}  // namespace mimedocs
