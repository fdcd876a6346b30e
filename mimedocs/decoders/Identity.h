// Content without a transfer encoding (7bit, 8bit, binary; RFC 2045 6.2).
#pragma once

#include <cstddef>
#include <string_view>

#include "decoders/Codec.h"

namespace mimedocs {

// The identity as a codec (decoders/Codec.h gives its forms): each line and CR LF.
struct IdentityCodec {
    using State = NoState;

    static std::size_t Bound(std::string_view line, const State&) { return line.size() + 2; }
    static char* Into(std::string_view line, char* dst, State&);
};

extern template char* DecodeLinesInto<IdentityCodec>(Lines, char*, NoState&);

}  // namespace mimedocs
