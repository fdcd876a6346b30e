// Text in a multi-byte charset (or UTF-7) converted to UTF-8 by ICU, streamed through a
// pivot buffer so that a body of any length is converted in one pass.
#pragma once

#include <string>
#include <string_view>

namespace mimedocs {

// Appends `bytes` read through ICU's converter `icuName` as UTF-8, invalid sequences becoming
// U+FFFD; the bytes as they are when ICU cannot open the converter.
void DecodeIcuAppend(std::string_view bytes, const char* icuName, std::string& out);

// UTF-16 (`icuName` "UTF-16LE" or "UTF-16BE"): a byte-order mark at the start, in either
// order, chooses the order and is dropped, as the WHATWG decoder does; without one the text
// is read in the charset's own order (plain "utf-16" is UTF-16LE there).
void DecodeUtf16Append(std::string_view bytes, const char* icuName, std::string& out);

}  // namespace mimedocs
