// What the transfer-decoder tests share: a table row of input and decoded bytes, bytes shown
// as C escapes, and a text of every byte value.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

struct Case {
    std::string input;
    std::string expected;
};

// Shows bytes as C escapes, so a failing case says which byte went wrong.
inline std::string Visible(std::string_view bytes)
{
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char ch : bytes) {
        if (ch >= 0x20 && ch < 0x7f && ch != '\\') {
            s += static_cast<char>(ch);
        } else {
            s += "\\x";
            s += hex[ch >> 4];
            s += hex[ch & 15];
        }
    }
    return s;
}

inline std::string AllByteValues()
{
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += static_cast<char>(i);
    return s;
}

}  // namespace testsupport
