#include "decoders/Base64.h"

#include "classlib/Ascii.h"
#include "decoders/Sextets.h"

namespace mimedocs {

namespace {

// One character through the group state: a skipped character changes nothing, "=" in a
// group drops its leftover bits and ends the line's data (false), and every alphabet
// character after the first of a group completes one byte.
inline bool StepOne(std::uint8_t v, Base64State& state, unsigned char*& dst)
{
    if (v & kBase64Skip)
        return true;
    if (v == kBase64Pad) {
        if (state.count == 0)
            return true;
        state.bits = 0;
        state.count = 0;
        state.padded = true;
        return false;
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
    return true;
}

// Whether a line after a pad is data, by the rule in Base64.h.
bool ContinuesAfterPad(std::string_view line, Base64State& state)
{
    if (state.ended)
        return false;
    std::size_t n = line.size();
    while (n > 0 && IsBlank(line[n - 1]))
        --n;
    if (n == 0)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (Base64DecodeTable[static_cast<unsigned char>(line[i])] & kBase64Skip) {
            state.ended = true;
            return false;
        }
    }
    state.padded = false;
    return true;
}

// Whole groups of four alphabet characters from a group boundary, three bytes each; stops
// before a group holding anything else.
inline const unsigned char* DecodeGroups(const unsigned char* src, const unsigned char* end,
                                         unsigned char*& dst)
{
    const auto& table = Base64DecodeTable;
    while (end - src >= 4) {
        const std::uint32_t a = table[src[0]];
        const std::uint32_t b = table[src[1]];
        const std::uint32_t c = table[src[2]];
        const std::uint32_t d = table[src[3]];
        if ((a | b | c | d) & (kBase64Pad | kBase64Skip))
            break;
        const std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
        dst[0] = static_cast<unsigned char>(v >> 16);
        dst[1] = static_cast<unsigned char>(v >> 8);
        dst[2] = static_cast<unsigned char>(v);
        dst += 3;
        src += 4;
    }
    return src;
}

unsigned char* DecodeLinesPortable(Lines lines, unsigned char* dst, Base64State& state)
{
    for (const std::string_view text : lines) {
        if (state.padded && !ContinuesAfterPad(text, state))
            continue;
        const auto* src = reinterpret_cast<const unsigned char*>(text.data());
        const auto* const end = src + text.size();
        while (src != end) {
            if (state.count == 0) {
                src = DecodeGroups(src, end, dst);
                if (src == end)
                    break;
            }
            // Skips, "=", partial groups and a group carried over: one character at a time
            // until the state is back at a group boundary.
            if (!StepOne(Base64DecodeTable[*src++], state, dst))
                break;
        }
    }
    return dst;
}

#if defined(MIMEDOCS_SEXTETS_AVX2)

// As DecodeLinesPortable, with whole blocks of 32 alphabet characters, 24 bytes each, taken
// first at a group boundary. A block holding any other character goes the portable way, and
// so do the last 43 characters of a line: each block stores 32 bytes, and only while at
// least 44 characters are left is the room after its 24 (3/4 of those, see
// Base64DecodedBound) sure to cover the other 8.
//
// Each character is classified by its two nibbles through two 16-entry tables whose AND is
// non-zero for anything outside the alphabet; its 6-bit value is the character plus an
// offset picked by its high nibble ("/" shares "+"'s nibble and gets its own).
__attribute__((target("avx2"))) unsigned char* DecodeLinesAvx2(Lines lines, unsigned char* dst,
                                                               Base64State& state)
{
    const __m256i lutLo =
        _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                         0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                         0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i lutHi =
        _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                         0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                         0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    // Indexed by the high nibble, less one for "/": '/' + 16, '+' + 19, digits + 4,
    // 'A'..'Z' - 65, 'a'..'z' - 71.
    const __m256i lutRoll =
        _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4,
                         -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    const __m256i slash = _mm256_set1_epi8('/');

    for (const std::string_view text : lines) {
        if (state.padded && !ContinuesAfterPad(text, state))
            continue;
        const auto* src = reinterpret_cast<const unsigned char*>(text.data());
        const auto* const end = src + text.size();
        while (src != end) {
            if (state.count == 0) {
                while (end - src >= 44) {
                    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
                    const __m256i hi = _mm256_and_si256(_mm256_srli_epi32(in, 4), nibble);
                    const __m256i lo = _mm256_and_si256(in, nibble);
                    if (!_mm256_testz_si256(_mm256_shuffle_epi8(lutLo, lo),
                                            _mm256_shuffle_epi8(lutHi, hi)))
                        break;
                    const __m256i roll = _mm256_shuffle_epi8(
                        lutRoll, _mm256_add_epi8(_mm256_cmpeq_epi8(in, slash), hi));
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                                        PackSextetsAvx2(_mm256_add_epi8(in, roll)));
                    src += 32;
                    dst += 24;
                }
                src = DecodeGroups(src, end, dst);
                if (src == end)
                    break;
            }
            if (!StepOne(Base64DecodeTable[*src++], state, dst))
                break;
        }
    }
    return dst;
}
#endif

}  // namespace

char* Base64Codec::LinesInto(Lines lines, char* dst, State& state)
{
    auto* const bytes = reinterpret_cast<unsigned char*>(dst);
#if defined(MIMEDOCS_SEXTETS_AVX2)
    if (HasAvx2())
        return reinterpret_cast<char*>(DecodeLinesAvx2(lines, bytes, state));
#endif
    return reinterpret_cast<char*>(DecodeLinesPortable(lines, bytes, state));
}

}  // namespace mimedocs
