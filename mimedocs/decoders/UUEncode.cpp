#include "decoders/UUEncode.h"

#include <algorithm>

namespace mimedocs {

char* UUCodec::Into(std::string_view line, char* dst, State&)
{
    const std::size_t n = UUDecodedSize(line);
    if (n == 0)
        return dst;
    const std::string_view data = line.substr(1);

    // Whole groups of four characters that the line really holds, three bytes each.
    const std::size_t groups = std::min(n / 3, data.size() / 4);
    for (std::size_t g = 0; g < groups; ++g) {
        const unsigned c0 = UUValue(data[4 * g]);
        const unsigned c1 = UUValue(data[4 * g + 1]);
        const unsigned c2 = UUValue(data[4 * g + 2]);
        const unsigned c3 = UUValue(data[4 * g + 3]);
        dst[3 * g] = static_cast<char>((c0 << 2) | (c1 >> 4));
        dst[3 * g + 1] = static_cast<char>((c1 << 4) | (c2 >> 2));
        dst[3 * g + 2] = static_cast<char>((c2 << 6) | c3);
    }

    // The rest: a last partial group, or a line shorter than its length character says,
    // whose missing positions count 0.
    const auto at = [&](std::size_t k) { return k < data.size() ? UUValue(data[k]) : 0u; };
    for (std::size_t j = 3 * groups; j < n; ++j) {
        const std::size_t r = j % 3;
        const std::size_t k = 4 * (j / 3) + r;
        const unsigned shift = static_cast<unsigned>(2 + 2 * r);
        dst[j] = static_cast<char>((at(k) << shift) | (at(k + 1) >> (6 - shift)));
    }
    return dst + n;
}

template char* DecodeLinesInto<UUCodec>(Lines, char*, NoState&);

}  // namespace mimedocs
