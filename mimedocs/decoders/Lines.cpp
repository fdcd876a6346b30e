/*
 * Sums line lengths and joins lines with CR LF in a buffer the caller must size beforehand.
 */
#include "decoders/Lines.h"

#include <cstring>

namespace mimedocs {

std::size_t TotalSize(Lines lines)
{
    std::size_t total = 0;
    for (const auto line : lines)
        total += line.size();
    return total;
}

char* CopyLinesInto(Lines lines, char* dst)
{
    for (const auto line : lines) {
        // An empty view may hold a null pointer, which memcpy forbids even for zero bytes.
        if (!line.empty())
            std::memcpy(dst, line.data(), line.size());
        dst += line.size();
        *dst++ = '\r';
        *dst++ = '\n';
    }
    return dst;
}

}  // namespace mimedocs
