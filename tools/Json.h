// The little JSON mimedump writes: strings, and the punctuation around them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace mimedump {

// Appends `utf8` as a JSON string (RFC 8259), quotes included. CR and LF are written as
// \r and \n, every other control character (C0, DEL and C1) as \u00XX; the rest stays
// as the UTF-8 it is.
void AppendJsonString(std::string& out, std::string_view utf8);

// The same, calling `written` after each piece of about 64 KiB of `utf8` is in `out`, so that
// the caller can pass `out` on and empty it: a text of any size never needs its whole escaped
// form in memory at once.
void AppendJsonString(std::string& out, std::string_view utf8,
                      const std::function<void()>& written);

}  // namespace mimedump
