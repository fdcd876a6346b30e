#include "Json.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "decoders/TextShape.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mimedump {

namespace {

constexpr std::size_t kPiece = 64 << 10;

// The bytes that cannot stand as they are in a JSON string (C0 controls, the quote, the
// backslash, DEL), and 0xC2, which begins the two-byte form of a C1 control.
constexpr std::array<bool, 256> BuildStops()
{
    std::array<bool, 256> stops{};
    for (int c = 0; c < 0x20; ++c)
        stops[c] = true;
    stops['"'] = stops['\\'] = stops[0x7F] = stops[0xC2] = true;
    return stops;
}

constexpr std::array<bool, 256> kStops = BuildStops();

// The first stop byte in [from, end), or `end`; sixteen bytes a step where there are that
// many, since most text has none.
const char* NextStop(const char* from, const char* const end)
{
#if defined(__SSE2__)
    const __m128i control = _mm_set1_epi8(0x1F);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i lead = _mm_set1_epi8(static_cast<char>(0xC2));
    while (end - from >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i stop = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, control), v), _mm_cmpeq_epi8(v, quote)),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, del)),
                         _mm_cmpeq_epi8(v, lead)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
        if (mask != 0)
            return from + __builtin_ctz(mask);
        from += 16;
    }
#endif
    while (from != end && !kStops[static_cast<unsigned char>(*from)])
        ++from;
    return from;
}

void AppendEscapedControl(std::string& out, unsigned char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

// Writes the stop byte at `at` as JSON and returns the byte after what it wrote.
const char* AppendStop(std::string& out, const char* at, const char* const end)
{
    const auto c = static_cast<unsigned char>(*at);
    if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
    } else if (c == '\r') {
        out += "\\r";
    } else if (c == '\n') {
        out += "\\n";
    } else if (c == 0xC2) {
        if (!mimedocs::StartsWithC1Control({at, static_cast<std::size_t>(end - at)})) {
            out += static_cast<char>(c);
            return at + 1;
        }
        AppendEscapedControl(out, static_cast<unsigned char>(*++at));
    } else {
        AppendEscapedControl(out, c);
    }
    return at + 1;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view utf8, const std::function<void()>& written)
{
    out += '"';
    const char* text = utf8.data();
    const char* const end = text + utf8.size();
    while (text != end) {
        const char* const pieceEnd = text + std::min<std::size_t>(end - text, kPiece);
        out.reserve(out.size() + static_cast<std::size_t>(pieceEnd - text) + 1);
        // A C1 control that begins on the piece's last byte ends one past it.
        while (text < pieceEnd) {
            const char* const stop = NextStop(text, pieceEnd);
            out.append(text, static_cast<std::size_t>(stop - text));
            text = stop == pieceEnd ? stop : AppendStop(out, stop, end);
        }
        if (written)
            written();
    }
    out += '"';
}

void AppendJsonString(std::string& out, std::string_view utf8)
{
    AppendJsonString(out, utf8, nullptr);
}

}  // namespace mimedump
