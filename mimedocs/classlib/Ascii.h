// ASCII-only text helpers: 8-bit mail text is cased and searched byte by byte, and only the
// ASCII letters change case.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace mimedocs {

// The blank and space sets of the mail formats, smallest first.
// RFC 5322's WSP: the blanks that separate words in a field and begin a continuation line.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// WSP and the line-end characters, which folding or a CR CR LF may leave inside a field.
constexpr bool IsWhiteSpace(char c) { return IsBlank(c) || c == '\r' || c == '\n'; }

// The WHATWG's ASCII whitespace (WSP, CR, LF and form feed): around an encoding label, and
// in HTML.
constexpr bool IsAsciiWhiteSpace(char c) { return IsWhiteSpace(c) || c == '\f'; }

// True when `text` holds IsWhiteSpace characters only (or nothing).
inline bool IsAllWhiteSpace(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return IsWhiteSpace(c); });
}

inline char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string UpperAscii(std::string_view text)
{
    std::string out(text);
    for (auto& c : out)
        c = UpperAscii(c);
    return out;
}

inline std::string LowerAscii(std::string_view text)
{
    std::string out(text);
    for (auto& c : out)
        c = LowerAscii(c);
    return out;
}

inline bool SameTextAscii(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return UpperAscii(x) == UpperAscii(y);
           });
}

// SameTextAscii for a `letters` of ASCII letters and "-" only, as the names of header fields
// and parameters the parser looks for are: their case is bit 0x20 alone, and setting that bit
// makes no other byte match (but a CR, which no line holds, for "-"), so eight bytes are
// compared at a time.
inline bool SameLettersAscii(std::string_view text, std::string_view letters)
{
    constexpr std::uint64_t kCaseBits = 0x2020202020202020ULL;
    const std::size_t n = letters.size();
    if (text.size() != n)
        return false;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, text.data() + i, 8);
        std::memcpy(&b, letters.data() + i, 8);
        if ((a | kCaseBits) != (b | kCaseBits))
            return false;
    }
    for (; i < n; ++i)
        if ((text[i] | 0x20) != (letters[i] | 0x20))
            return false;
    return true;
}

// Indexed by a character's 8-bit code: the value of a hexadecimal digit of either case, or
// -1, so that one test of the OR of two entries tells whether both are digits.
inline constexpr std::array<std::int8_t, 256> kHexValue = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int i = 0; i < 10; ++i)
        table['0' + i] = static_cast<std::int8_t>(i);
    for (int i = 0; i < 6; ++i) {
        table['A' + i] = static_cast<std::int8_t>(10 + i);
        table['a' + i] = static_cast<std::int8_t>(10 + i);
    }
    return table;
}();

// The value of hexadecimal digit `c` of either case, or -1.
inline int HexValue(char c) { return kHexValue[static_cast<unsigned char>(c)]; }

}  // namespace mimedocs
