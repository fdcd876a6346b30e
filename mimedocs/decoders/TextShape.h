// The shape of a text, as the whole-text rules of the charset decoder and the display rule see
// it: whether it is ASCII, whether it is well-formed UTF-8. These scans read bytes only and
// know no charset.
#pragma once

#include <string_view>

namespace mimedocs {

// What the whole-text rules look at, gathered over the pieces of one text (lines, decoded
// entries: pieces that ASCII separators join).
struct TextShape {
    bool ascii = true;  // no byte above 7F
    bool utf8 = true;   // well-formed UTF-8 (RFC 3629)

    void Add(std::string_view piece);
};

TextShape ShapeOf(std::string_view text);

// True when no byte of `text` is above 7F.
bool IsAscii(std::string_view text);

// True when `text` is well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool IsUtf8(std::string_view text);
// The same, a character at a time, where the processor has no faster way; what the tests hold
// the faster ways to.
bool IsUtf8OneByteAtATime(std::string_view text);

// True when UTF-8 `text` begins with a C1 control character (U+0080 to U+009F, the bytes
// C2 80 to C2 9F), which terminals obey and file names must not hold.
inline bool StartsWithC1Control(std::string_view text)
{
    return text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xC2 &&
           static_cast<unsigned char>(text[1]) < 0xA0;
}

}  // namespace mimedocs
