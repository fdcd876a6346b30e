// Encoded words in header fields (RFC 2047) and the UTF-7 text inside them (RFC 2152).
#pragma once

#include <string>
#include <string_view>

namespace mimedocs {

// Decodes every well-formed =?charset?B|Q?text?= of a known charset into UTF-8: UTF-7 words
// through DecodeUTF7, the others through DecodeCharset (UTF-8 words keep their bytes).
// Words of an unknown charset, malformed words and the text around them stay as written.
std::string DecodeHeaderWords(std::string_view text);

// UTF-7 text (RFC 2152) as UTF-8; a base64 run ends at "-" or at the end of the text only.
std::string DecodeUTF7(std::string_view text);

// Big-endian UTF-16 units as UTF-8: surrogate pairs joined, a lone half of a pair U+FFFD,
// an odd last byte dropped.
std::string NarrowUTF16(std::string_view bytes);

}  // namespace mimedocs
