// Encoded words in header fields (RFC 2047) and the UTF-7 text inside them (RFC 2152).
#pragma once

#include <string>
#include <string_view>

namespace mimedocs {

// Decodes every well-formed =?charset?B|Q?text?= whose charset begins with "ISO" or "UTF-8"
// (to its bytes) or "UTF-7" (through DecodeUTF7); everything else stays as written.
std::string DecodeHeaderWords(std::string_view text);

std::string DecodeUTF7(std::string_view text);

// The low byte of each big-endian 16-bit unit, up to the first unit whose low byte is 0.
std::string NarrowUTF16(std::string_view bytes);

}  // namespace mimedocs
