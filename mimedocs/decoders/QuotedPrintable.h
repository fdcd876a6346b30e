// Quoted-printable (RFC 2045 6.7), one encoded line at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "decoders/Codec.h"

namespace mimedocs {

// The codec (decoders/Codec.h gives its forms), one line at a time: a line ending in "="
// (soft line break) gives its text alone, any other line its text and CR LF. "=XY" with two
// hexadecimal digits (any case) gives that byte; an "=" not followed by two of them is kept as
// it stands. Its bound is the line and the CR LF of a hard line break: escapes only shrink.
struct QuotedPrintableCodec : LineAndCrLfCodec {
    static char* Into(std::string_view line, char* dst, State&);
    // Every line in turn, as Into gives them.
    static char* LinesInto(Lines lines, char* dst, State&);
};

// Instantiated beside Into, so that the loop over a body's lines calls it inline.
extern template char* DecodeLinesInto<QuotedPrintableCodec>(Lines, char*, NoState&);

// Interface: see docs/architecture.md, "Names and texts that are part of the interface".
inline std::string DecodeQuotedPrintable(std::string_view line)
{
    return Decode<QuotedPrintableCodec>(line);
}

}  // namespace mimedocs
