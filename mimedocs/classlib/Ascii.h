// ASCII-only text helpers: 8-bit mail text is cased and searched byte by byte, and only the
// ASCII letters change case.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace mimedocs {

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

}  // namespace mimedocs
