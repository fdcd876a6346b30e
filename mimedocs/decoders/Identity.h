// Content without a transfer encoding (7bit, 8bit, binary; RFC 2045 6.2).
#pragma once

#include <cstddef>
#include <string_view>

#include "decoders/Codec.h"

namespace mimedocs {

// The identity as a codec (decoders/Codec.h gives its forms): each line and CR LF.
struct IdentityCodec : LineAndCrLfCodec {
    static char* Into(std::string_view line, char* dst, State&);
};

extern template char* DecodeLinesInto<IdentityCodec>(Lines, char*, NoState&);

}  // namespace mimedocs
