// Message text is 8-bit text of unknown encoding; mimedump shows it as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace mimedump {

// True when `text` is well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsUtf8(std::string_view text);

// `text` decoded as windows-1252 the way the WHATWG Encoding Standard does it: the five
// bytes Microsoft left unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 controls
// of the same value, every other byte its character.
std::string Windows1252ToUtf8(std::string_view text);

// `text` itself when it is UTF-8, otherwise its windows-1252 reading.
std::string DisplayText(std::string_view text);
// The same without copying UTF-8 text: the result is `text` or the reading put in `scratch`.
std::string_view DisplayText(std::string_view text, std::string& scratch);

}  // namespace mimedump
