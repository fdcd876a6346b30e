// How the 8-bit texts of a message (header values, body entries, attachment names) meet the
// outside world: the viewer's controls and mimedump's output both show them by this one rule.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "decoders/TextShape.h"  // IsUtf8, the one UTF-8 check
#include "classlib/StringList.h"
#include "decoders/Lines.h"

namespace mimedocs {

// `text` decoded as windows-1252 the way the WHATWG Encoding Standard does it: the five
// bytes Microsoft left unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 controls
// of the same value, every other byte its character.
std::string Windows1252ToUtf8(std::string_view text);

// The display rule: `text` itself when it is UTF-8, otherwise its windows-1252 reading.
std::string DisplayText(std::string_view text);
// The same without copying UTF-8 text: the result is `text` or the reading put in `scratch`.
std::string_view DisplayText(std::string_view text, std::string& scratch);

// Appends DisplayText(entry) to `out` with each CR LF, CR or LF inside it as one LF, and each
// zero byte as its picture U+2400 (the window's controls would end the text there).
void AppendDisplayEntry(std::string& out, std::string_view entry);

// The entries one per line (LF between them), each shown by AppendDisplayEntry.
std::string DisplayLines(Lines entries);
std::string DisplayLines(const StringList::Entries& entries);

// What a printed text may keep of its line structure.
enum class LineEnds {
    // Body text: a tab stays, and each CR LF, CR or LF is one LF.
    AsLF,
    // A single-line field (a header value, a name in a listing): tab, CR and LF are pictures
    // too, so that a field can never fake another line or column.
    Pictured,
};

// Appends DisplayText(entry) for a terminal, where control characters would act (set the
// title, clear the screen): each shows as a visible character instead, a C0 control (NUL
// included) as its picture U+2400-U+241F, DEL as U+2421 and a C1 control as U+FFFD.
// `written`, when given, is called after each piece of about 64 KiB, so that a caller may
// write out and empty `out` on the way through a long entry.
void AppendPrintableEntry(std::string& out, std::string_view entry, LineEnds lineEnds,
                          const std::function<void()>& written = nullptr);

// The first byte in [from, end) that a printed text cannot show as it stands: a C0 control,
// DEL, or C2, which begins the two-byte form of a C1 control; with `quoteAndBackslash`, also
// the two that a JSON string escapes. `end` when there is none. Sixteen bytes a step, since
// most text has none; inline, since most entries are short lines.
template <bool quoteAndBackslash>
inline constexpr std::array<bool, 256> kPrintStops = [] {
    std::array<bool, 256> stops{};
    for (int c = 0; c < 0x20; ++c)
        stops[c] = true;
    stops[0x7F] = stops[0xC2] = true;
    if (quoteAndBackslash)
        stops['"'] = stops['\\'] = true;
    return stops;
}();

template <bool quoteAndBackslash>
inline const char* NextPrintStop(const char* from, const char* const end)
{
#if defined(__SSE2__)
    const __m128i control = _mm_set1_epi8(0x1F);
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i lead = _mm_set1_epi8(static_cast<char>(0xC2));
    // Without the JSON stops, the quote and backslash compares look for DEL again.
    const __m128i quote = _mm_set1_epi8(quoteAndBackslash ? '"' : 0x7F);
    const __m128i backslash = _mm_set1_epi8(quoteAndBackslash ? '\\' : 0x7F);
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
    while (from != end && !kPrintStops<quoteAndBackslash>[static_cast<unsigned char>(*from)])
        ++from;
    return from;
}

}  // namespace mimedocs
