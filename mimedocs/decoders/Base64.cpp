#include "decoders/Base64.h"

namespace mimedocs {

namespace {

// One character through the group state: a skipped character changes nothing, "=" drops
// the group's leftover bits, and every alphabet character after the first of a group
// completes one byte.
inline void StepOne(std::uint8_t v, Base64State& state, unsigned char*& dst)
{
    if (v & Base64Skip)
        return;
    if (v == Base64Pad) {
        state.bits = 0;
        state.count = 0;
        return;
    }
    state.bits = (state.bits << 6) | v;
    switch (++state.count) {
    case 2:
        *dst++ = static_cast<unsigned char>(state.bits >> 4);
        break;
    case 3:
        *dst++ = static_cast<unsigned char>(state.bits >> 2);
        break;
    case 4:
        *dst++ = static_cast<unsigned char>(state.bits);
        state.bits = 0;
        state.count = 0;
        break;
    default:
        break;
    }
}

}  // namespace

void DecodeBase64Step(std::string_view text, std::string& out, Base64State& state)
{
    // N characters from the start of a group give at most 3N/4 bytes, and the carried group
    // has already given all but one of its characters' bytes. So the stream as a whole never
    // asks for more than 3/4 of its length, and a caller that reserved that much up front
    // never sees the result move.
    const std::size_t carried = static_cast<std::size_t>(state.count);
    const std::size_t room = (carried + text.size()) * 3 / 4 - (carried > 0 ? carried - 1 : 0);
    const std::size_t start = out.size();
    out.resize(start + room);

    const auto* src = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = src + text.size();
    auto* dst = reinterpret_cast<unsigned char*>(out.data()) + start;
    const auto& table = Base64DecodeTable;

    while (src != end) {
        if (state.count == 0) {
            // Common path: whole groups of four alphabet characters, three bytes each.
            while (end - src >= 4) {
                const std::uint32_t a = table[src[0]];
                const std::uint32_t b = table[src[1]];
                const std::uint32_t c = table[src[2]];
                const std::uint32_t d = table[src[3]];
                if ((a | b | c | d) & (Base64Pad | Base64Skip))
                    break;
                const std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
                dst[0] = static_cast<unsigned char>(v >> 16);
                dst[1] = static_cast<unsigned char>(v >> 8);
                dst[2] = static_cast<unsigned char>(v);
                dst += 3;
                src += 4;
            }
            if (src == end)
                break;
        }
        // Skips, "=", partial groups and a group carried over: one character at a time
        // until the state is back at a group boundary.
        StepOne(table[*src++], state, dst);
    }

    out.resize(static_cast<std::size_t>(dst - reinterpret_cast<unsigned char*>(out.data())));
}

std::string DecodeBase64(std::string_view text)
{
    std::string out;
    Base64State state;
    DecodeBase64Step(text, out, state);
    return out;
}

}  // namespace mimedocs
