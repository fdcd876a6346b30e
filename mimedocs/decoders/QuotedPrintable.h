// Quoted-printable (RFC 2045 6.7), one encoded line at a time.
#pragma once

#include <string>
#include <string_view>

namespace mimedocs {

// Appends the decoded line to `out`: a line ending in "=" (soft line break) gives its text
// alone, any other line its text and CR LF. "=XY" with two hexadecimal digits (any case)
// gives that byte; an "=" not followed by two of them is kept as it stands.
void DecodeQuotedPrintableLine(std::string_view line, std::string& out);

// The same into a buffer of the caller's: writes at most line.size() + 2 bytes from `dst`
// and returns the end of what it wrote.
char* DecodeQuotedPrintableLineInto(std::string_view line, char* dst);

std::string DecodeQuotedPrintable(std::string_view line);

}  // namespace mimedocs
