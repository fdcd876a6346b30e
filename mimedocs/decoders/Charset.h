// Text in the charset a message declares (RFC 2045 5.1, RFC 2047, RFC 2231), converted to
// UTF-8, this system's code page, under the whole-text rules. The layers below: the label
// table (CharsetLabels), ICU's converters and the tables built from them (CharsetConverters),
// decoding through a table (SingleByteTable) or a converter (IcuStream), and the scans of a
// text's shape (TextShape).
#pragma once

#include <string>
#include <string_view>

#include "decoders/CharsetConverters.h"
#include "decoders/TextShape.h"

namespace mimedocs {

// True when every text of this charset keeps its bytes, whatever it holds: UTF-8 (valid or
// not) and an unknown charset. Then there is no text to look at.
inline bool KeepsAllText(const Charset& charset)
{
    return charset.kind == Charset::Kind::Unknown || charset.kind == Charset::Kind::Utf8;
}

// True when a text of this shape keeps its bytes: an unknown charset, UTF-8 (valid or not),
// ASCII text in an ASCII-compatible charset, and mislabelled mail: valid UTF-8 with at least
// one non-ASCII character under a windows-1252 label, which is almost never meant as
// Windows-1252.
bool KeepsBytes(const Charset& charset, const TextShape& shape);

// Appends `bytes` read in `charset` as UTF-8, with no whole-text rule: a byte or sequence
// that is invalid in the charset becomes U+FFFD. Bytes of an unknown charset and of UTF-8 are
// appended as they are.
void DecodeCharsetAppend(std::string_view bytes, const Charset& charset, std::string& out);

// `bytes` as UTF-8 under the whole-text rules: kept when KeepsBytes says so, else converted.
std::string DecodeCharset(std::string_view bytes, const Charset& charset);
std::string DecodeCharset(std::string_view bytes, std::string_view label);

}  // namespace mimedocs
