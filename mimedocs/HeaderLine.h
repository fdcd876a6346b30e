// Header lines as the parser reads them: the header-field scan and the entity parser share
// this one rule.
#pragma once

#include <optional>
#include <string_view>

#include "classlib/Ascii.h"

namespace mimedocs {

// The text of field `upperName` (given in upper case, matched in any case) when `line` is
// that field: the line's name is the text before its first ": ", and the text starts right
// after that ": ". nullopt when the line is another field or has no ": ".
inline std::optional<std::string_view> FieldText(std::string_view line, std::string_view upperName)
{
    if (line.size() < upperName.size() + 2 || line.substr(upperName.size(), 2) != ": " ||
        !SameTextAscii(line.substr(0, upperName.size()), upperName))
        return std::nullopt;
    return line.substr(upperName.size() + 2);
}

}  // namespace mimedocs
