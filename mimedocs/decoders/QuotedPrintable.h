// Quoted-printable (RFC 2045 6.7), one encoded line at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "decoders/Lines.h"

namespace mimedocs {

// The most bytes a line of `length` characters decodes to: its text and the CR LF of a hard
// line break (escapes only ever shrink).
inline constexpr std::size_t QuotedPrintableDecodedBound(std::size_t length) { return length + 2; }

// The bound for every line of an entity.
inline std::size_t QuotedPrintableDecodedBound(Lines lines)
{
    return TotalSize(lines) + QuotedPrintableDecodedBound(0) * lines.size();
}

// Appends the decoded line to `out`: a line ending in "=" (soft line break) gives its text
// alone, any other line its text and CR LF. "=XY" with two hexadecimal digits (any case)
// gives that byte; an "=" not followed by two of them is kept as it stands.
void DecodeQuotedPrintableAppend(std::string_view line, std::string& out);

// The same into a buffer of the caller's: writes within
// QuotedPrintableDecodedBound(line.size()) bytes from `dst` and returns the end of what it
// wrote.
char* DecodeQuotedPrintableInto(std::string_view line, char* dst);

// Every line of an entity in turn, within QuotedPrintableDecodedBound(lines).
char* DecodeQuotedPrintableLinesInto(Lines lines, char* dst);

// Every line of an entity appended to `out`, without zeroing room in `out` first.
void DecodeQuotedPrintableLinesAppend(Lines lines, std::string& out);

std::string DecodeQuotedPrintable(std::string_view line);

}  // namespace mimedocs
