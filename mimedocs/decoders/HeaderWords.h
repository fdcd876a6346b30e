// Encoded words in header fields (RFC 2047) and the UTF-7 text inside them (RFC 2152).
#pragma once

#include <string>
#include <string_view>

namespace mimedocs {

// Decodes every well-formed =?charset?B|Q?text?= of a known charset into UTF-8. Adjacent
// words of one charset (only white space between them) are one run of bytes, converted
// together: UTF-7 through DecodeUTF7, the others through DecodeCharset, and invalid bytes of
// a UTF-8 run become U+FFFD. Words of an unknown charset, malformed words and the text around
// them stay as written.
// Interface: see docs/architecture.md, "Names and texts that are part of the interface".
std::string DecodeHeaderWords(std::string_view text);

// UTF-7 text (RFC 2152) as UTF-8, by ICU's UTF-7 converter, the one that reads UTF-7
// bodies: a base64 run ends at any character outside the base64 alphabet, and what cannot
// be read becomes U+FFFD.
// Interface: see docs/architecture.md, "Names and texts that are part of the interface".
std::string DecodeUTF7(std::string_view text);

}  // namespace mimedocs
