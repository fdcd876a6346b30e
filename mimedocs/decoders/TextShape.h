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

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF), a character at a time: the way where the processor has no faster one, and what
// the tests hold the faster ways to.
bool IsUtf8OneByteAtATime(std::string_view text);
// The same for a text of 64 bytes or more, by the fastest way the processor has.
bool IsLongTextUtf8(std::string_view text);

// True when `text` is well-formed UTF-8. Below a few blocks the fast check's set-up costs more
// than it saves; most texts checked are short lines, so the choice is made inline.
inline bool IsUtf8(std::string_view text)
{
    return text.size() >= 64 ? IsLongTextUtf8(text) : IsUtf8OneByteAtATime(text);
}

// True when UTF-8 `text` begins with a C1 control character (U+0080 to U+009F, the bytes
// C2 80 to C2 9F), which terminals obey and file names must not hold.
inline bool StartsWithC1Control(std::string_view text)
{
    return text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xC2 &&
           static_cast<unsigned char>(text[1]) < 0xA0;
}

}  // namespace mimedocs
