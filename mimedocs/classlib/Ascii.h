// ASCII-only text helpers: 8-bit mail text is cased and searched byte by byte, and only the
// ASCII letters change case.
#pragma once

#include <algorithm>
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
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
}

}  // namespace mimedocs
