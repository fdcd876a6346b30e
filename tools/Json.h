// The little JSON mimedump writes: strings, and the punctuation around them.
#pragma once

#include <string>
#include <string_view>

namespace mimedump {

// Appends `utf8` as a JSON string (RFC 8259), quotes included. CR and LF are written as
// \r and \n, every other control character (C0, DEL and C1) as \u00XX; the rest stays
// as the UTF-8 it is.
void AppendJsonString(std::string& out, std::string_view utf8);

}  // namespace mimedump
