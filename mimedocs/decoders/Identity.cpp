/*
 * Copies a line unchanged and adds CR LF, size + 2 bytes in all.
 */
#include "decoders/Identity.h"

#include <cstring>

namespace mimedocs {

char* IdentityCodec::Into(std::string_view line, char* dst, State&)
{
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (!line.empty())
        std::memcpy(dst, line.data(), line.size());
    dst += line.size();
    *dst++ = '\r';
    *dst++ = '\n';
    return dst;
}

template char* DecodeLinesInto<IdentityCodec>(Lines, char*, NoState&);

}  // namespace mimedocs
