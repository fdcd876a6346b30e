#include "TextWrap.h"

#include <unicode/uchar.h>

namespace viewer {

int CellWidth(char32_t c)
{
    if (c < 0x300)
        return 1;
    const auto code = static_cast<UChar32>(c);
    switch (u_charType(code)) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_FORMAT_CHAR:
        return 0;
    default:
        break;
    }
    // Hangul vowels and final consonants join the syllable's leading consonant.
    if (c >= 0x1160 && c < 0x1200)
        return 0;
    switch (u_getIntPropertyValue(code, UCHAR_EAST_ASIAN_WIDTH)) {
    case U_EA_WIDE:
    case U_EA_FULLWIDTH:
        return 2;
    default:
        return 1;
    }
}

}  // namespace viewer
