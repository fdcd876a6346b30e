// Header lines as the parser reads them.
#pragma once

#include <string>
#include <string_view>

#include "classlib/Ascii.h"

namespace mimedocs {

// The name of a header line: the text before its first ": ", upper-cased; empty when the
// line has no ": ". The field's text starts right after that ": ".
inline std::string HeaderName(std::string_view line)
{
    const auto colon = line.find(": ");
    return colon == std::string_view::npos ? std::string() : UpperAscii(line.substr(0, colon));
}

}  // namespace mimedocs
