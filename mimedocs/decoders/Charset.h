// Text in the charset a message declares (RFC 2045 5.1, RFC 2047, RFC 2231), converted to
// UTF-8, this system's code page. Labels are read as the WHATWG Encoding Standard reads them
// where it lists them, else by ICU's alias table; the conversion itself is ICU's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mimedocs {

// A table from the 256 byte values to their UTF-8 text, for the single-byte charsets.
struct SingleByteTable;

// What a label names. An unknown charset (a label neither list knows, or one whose converter
// this ICU lacks) keeps its text as it is.
struct Charset {
    enum class Kind : std::uint8_t { Unknown, Utf8, Utf7, SingleByte, MultiByte };

    Kind kind = Kind::Unknown;
    // A label that WHATWG reads as windows-1252 (us-ascii, iso-8859-1, latin1, cp1252, ...).
    bool windows1252 = false;
    // Bytes 00-7F stand for the ASCII characters, so ASCII text converts to itself.
    bool asciiCompatible = false;
    const SingleByteTable* table = nullptr;  // SingleByte
    const char* icuName = nullptr;           // MultiByte and Utf7: the ICU converter

    bool Known() const { return kind != Kind::Unknown; }
};

// The charset of a label, matched without regard to case and to surrounding white space.
Charset ResolveCharset(std::string_view label);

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
