// Header lines as the parser reads them.
#pragma once

#include <string>
#include <string_view>

#include "classlib/Ascii.h"

namespace mimedocs {

// The name of a header line: the text before its first ": ", empty when the line has no
// ": ". Names are compared without regard to ASCII case (IsHeader); the field's text starts
// right after that ": ".
inline std::string_view HeaderName(std::string_view line)
{
    const auto colon = line.find(": ");
    return colon == std::string_view::npos ? std::string_view() : line.substr(0, colon);
}

// True when `name` is the upper-case `upperName` in any case.
inline bool IsHeader(std::string_view name, std::string_view upperName)
{
    return SameTextAscii(name, upperName);
}

}  // namespace mimedocs
