// Uuencode, one encoded line at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "decoders/Codec.h"

namespace mimedocs {

// (code - 32) AND 63, so space and "`" both count 0.
inline unsigned UUValue(char ch) { return (static_cast<unsigned char>(ch) - 32u) & 63u; }

// The number of bytes the line announces: what UUCodec::Into writes.
inline std::size_t UUDecodedSize(std::string_view line)
{
    return line.empty() ? 0 : UUValue(line[0]);
}

// The bytes a block's lines give together: UUDecodedSize of each, summed.
std::size_t UUDecodedSize(Lines lines);

// The codec (decoders/Codec.h gives its forms), one line at a time: a line gives the bytes
// its length character announces, positions past the end of a short line counting 0; nothing
// outside the line is read. Its bound is exact.
struct UUCodec {
    using State = NoState;

    static std::size_t Bound(std::string_view line, const State&) { return UUDecodedSize(line); }
    static char* Into(std::string_view line, char* dst, State&);
    // As many of `lines` from the first as fit `room` bytes by their bounds, giving the same
    // bytes as Into line by line, whole lines with AVX2 where the CPU has it: how many, and
    // the end of their bytes. Bytes past a line's own may be written first and then
    // overwritten by the lines after it, never past `room`. A bound takes a read of the
    // line, so lines are measured as they are decoded.
    static std::pair<std::size_t, char*> IntoWithin(Lines lines, char* dst, std::size_t room,
                                                    State&);
    // The most bytes `count` lines give, whatever they hold.
    static constexpr std::size_t CountBound(std::size_t count) { return 63 * count; }
};

// Interface: see docs/architecture.md, "Names and texts that are part of the interface".
inline std::string DecodeUULine(std::string_view line) { return Decode<UUCodec>(line); }

}  // namespace mimedocs
