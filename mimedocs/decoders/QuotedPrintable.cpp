#include "decoders/QuotedPrintable.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <array>
#include <tuple>
#include <utility>

#include "classlib/Ascii.h"
#include "classlib/Cpu.h"

namespace mimedocs {

namespace {

// Decodes the "=" at `at`, whose two bytes after it can be read, into `dst`; returns the
// byte after what it read.
inline const char* DecodeEquals(const char* at, char* dst)
{
    const int hi = HexValue(at[1]);
    const int lo = HexValue(at[2]);
    const bool escape = (hi | lo) >= 0;
    // Not an escape (RFC 2045 6.7, note 1): the "=" stands for itself and the next character
    // may begin one.
    *dst = escape ? static_cast<char>(hi * 16 + lo) : '=';
    return at + (escape ? 3 : 1);
}

#if defined(MIMEDOCS_HAVE_AVX2_PATHS)

// For each set of the 8 bits of a mask, the positions of its set bits in order, to gather the
// bytes they keep to the front of 8.
constexpr std::array<std::uint64_t, 256> kKeptBytes = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        std::uint64_t order = 0;
        unsigned kept = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
            if (mask & (1u << bit))
                order |= std::uint64_t{bit} << (8 * kept++);
        // The bytes past the kept ones take the last position: what they hold is overwritten.
        for (; kept < 8; ++kept)
            order |= std::uint64_t{7} << (8 * kept);
        table[mask] = order;
    }
    return table;
}();

// The value of each byte as a hexadecimal digit of either case, and 0xFF in `valid` where it
// is one.
__attribute__((target("avx2"))) inline __m256i HexDigits(__m256i c, __m256i& valid)
{
    const __m256i digit = _mm256_sub_epi8(c, _mm256_set1_epi8('0'));
    const __m256i letter =
        _mm256_sub_epi8(_mm256_or_si256(c, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
    const __m256i isDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(digit, _mm256_set1_epi8(9)), digit);
    const __m256i isLetter =
        _mm256_cmpeq_epi8(_mm256_min_epu8(letter, _mm256_set1_epi8(5)), letter);
    valid = _mm256_or_si256(isDigit, isLetter);
    return _mm256_blendv_epi8(_mm256_add_epi8(letter, _mm256_set1_epi8(10)), digit, isDigit);
}

// The bytes [from, 32) of the 32 at `src`, of which 34 can be read (an escape on the last byte
// reads two past it), into `dst`. Every escape among them is decoded at once: an "=" followed
// by two digits takes their value and the digits are dropped, the kept bytes gathered 8 at a
// time. The digits of an escape are never an "=", so escapes cannot overlap and reading them
// all at once reads them as one at a time would. Each 8-byte store may reach past what is
// final, never past the fresh bytes the block read when `from` is at most 24. Returns the end of
// the output, and in `spill` how many digits of an escape on the block's last two bytes lie past
// it.
//
// With `softBreaks`, the bytes are a run of lines with their CR LF line ends: an "=" followed
// by CR LF is a soft line break, dropped with them, and the CR LF of a hard one is kept.
template <bool softBreaks>
__attribute__((target("avx2,popcnt"))) inline char* DecodeBlockAvx2(const char* src, unsigned from,
                                                                    char* dst, unsigned& spill)
{
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    const std::uint32_t fresh = ~std::uint32_t{0} << from;
    const auto found = fresh & static_cast<std::uint32_t>(_mm256_movemask_epi8(
                                   _mm256_cmpeq_epi8(v, _mm256_set1_epi8('='))));
    spill = 0;
    if (found == 0 && from == 0) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), v);
        return dst + 32;
    }
    __m256i highValid, lowValid;
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 1));
    const __m256i afterNext = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2));
    const __m256i high = HexDigits(next, highValid);
    const __m256i low = HexDigits(afterNext, lowValid);
    const auto escapes = found & static_cast<std::uint32_t>(
                                     _mm256_movemask_epi8(_mm256_and_si256(highValid, lowValid)));
    std::uint32_t soft = 0;
    if constexpr (softBreaks)
        soft = found & static_cast<std::uint32_t>(_mm256_movemask_epi8(
                           _mm256_and_si256(_mm256_cmpeq_epi8(next, _mm256_set1_epi8('\r')),
                                            _mm256_cmpeq_epi8(afterNext, _mm256_set1_epi8('\n')))));
    if ((escapes | soft) == 0 && from == 0) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), v);
        return dst + 32;
    }
    const __m256i bytes = _mm256_or_si256(
        _mm256_and_si256(_mm256_slli_epi16(high, 4), _mm256_set1_epi8(static_cast<char>(0xF0))),
        low);
    // Each escape's bit of the mask spread to its byte.
    const __m256i bitOfByte = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
    const __m256i escapeBytes = _mm256_cmpeq_epi8(
        _mm256_and_si256(
            _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(escapes)),
                                _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2,
                                                 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3)),
            bitOfByte),
        bitOfByte);
    const __m256i decoded = _mm256_blendv_epi8(v, bytes, escapeBytes);
    const std::uint64_t dropped =
        (std::uint64_t{escapes} << 1) | (std::uint64_t{escapes} << 2) | std::uint64_t{soft} * 7;
    const std::uint32_t kept = fresh & static_cast<std::uint32_t>(~dropped);
    const __m128i lowHalf = _mm256_castsi256_si128(decoded);
    const __m128i highHalf = _mm256_extracti128_si256(decoded, 1);
    // Where each eighth's kept bytes go, counted apart so that no store waits on another.
    const std::array<unsigned, 5> at = {0, static_cast<unsigned>(__builtin_popcount(kept & 0xFFu)),
                                        static_cast<unsigned>(__builtin_popcount(kept & 0xFFFFu)),
                                        static_cast<unsigned>(__builtin_popcount(kept & 0xFFFFFFu)),
                                        static_cast<unsigned>(__builtin_popcount(kept))};
    for (unsigned eighth = from / 8; eighth < 4; ++eighth) {
        const unsigned mask = (kept >> (8 * eighth)) & 0xFF;
        const __m128i half = eighth < 2 ? lowHalf : highHalf;
        const __m128i eight = eighth % 2 == 0 ? half : _mm_srli_si128(half, 8);
        const __m128i order = _mm_cvtsi64_si128(static_cast<long long>(kKeptBytes[mask]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + at[eighth]),
                         _mm_shuffle_epi8(eight, order));
    }
    dst += at[4];
    spill = static_cast<unsigned>(__builtin_popcountll(dropped >> 32));
    return dst;
}

// A line whose soft break is gone, 32 bytes a step while 34 are left; then, while at least 10
// are left, its last 34 once more, the bytes already decoded among them left out, which leaves
// at most its last two bytes. Returns where the input and output stopped.
__attribute__((target("avx2,popcnt"))) std::pair<const char*, char*> DecodeBlocksAvx2(
    const char* const begin, const char* const end, char* dst)
{
    // The blocks follow each other 32 bytes apart, so that where one starts never waits on
    // the one before; the digits an escape took from the next block are left out of it.
    const char* src = begin;
    unsigned spill = 0;
    while (end - src >= 34)
        dst = DecodeBlockAvx2<false>(std::exchange(src, src + 32), spill, dst, spill);
    src += spill;
    // At least 8 bytes to go, so that the first 8-byte store stays within the line's room.
    if (end - src >= 10 && end - begin >= 34) {
        const char* const last = end - 34;
        dst = DecodeBlockAvx2<false>(last, static_cast<unsigned>(src - last), dst, spill);
        src = last + 32 + spill;
    }
    return {src, dst};
}

// A run of lines, each with its CR LF, as one stream: 32 bytes a step while 34 are left, then
// the rest a character at a time.
__attribute__((target("avx2,popcnt"))) char* DecodeCrLfRunAvx2(std::string_view run, char* dst)
{
    const char* src = run.data();
    const char* const end = src + run.size();
    unsigned spill = 0;
    while (end - src >= 34)
        dst = DecodeBlockAvx2<true>(std::exchange(src, src + 32), spill, dst, spill);
    for (src += spill; src != end;) {
        if (*src != '=' || end - src < 3)
            *dst++ = *src++;
        else if (src[1] == '\r' && src[2] == '\n')
            src += 3;
        else
            src = DecodeEquals(src, dst++);
    }
    return dst;
}

#endif

}  // namespace

char* QuotedPrintableCodec::Into(std::string_view line, char* dst, State&)
{
    // The soft line break goes before the escapes are looked at, so "abc==" keeps one "=".
    const bool soft = !line.empty() && line.back() == '=';
    if (soft)
        line.remove_suffix(1);

    const char* src = line.data();
    const char* const end = src + line.size();
#if defined(MIMEDOCS_HAVE_AVX2_PATHS)
    if (end - src >= 34 && HasAvx2())
        std::tie(src, dst) = DecodeBlocksAvx2(src, end, dst);
#endif
#if defined(__SSE2__)
    // Sixteen bytes a step, stored as they stand; then each "=" among them is decoded and the
    // bytes after it stored again from their new place, so that text dense with escapes
    // (French, say) is not read again from each one. A store may reach past what is final,
    // which later bytes overwrite, but never past what the line itself would fill. The step
    // needs two bytes past its sixteen for an escape on its last byte.
    const __m128i equals = _mm_set1_epi8('=');
    while (end - src >= 18) {
        const char* const step = src;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, equals)));
        for (; mask != 0; mask &= mask - 1) {
            const char* const at = step + __builtin_ctz(mask);
            dst += at - src;  // the bytes before it are in place
            src = DecodeEquals(at, dst++);
            if (end - src < 16)
                goto rest;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
        }
        if (src < step + 16) {
            dst += step + 16 - src;
            src = step + 16;
        }
    }
rest:
#endif
    while (src != end) {
        if (*src != '=')
            *dst++ = *src++;
        else if (end - src >= 3)
            src = DecodeEquals(src, dst++);
        else
            *dst++ = *src++;
    }
    if (!soft) {
        *dst++ = '\r';
        *dst++ = '\n';
    }
    return dst;
}

char* QuotedPrintableCodec::LinesInto(Lines lines, char* dst, State& state)
{
#if defined(MIMEDOCS_HAVE_AVX2_PATHS)
    // Lines that all end in CR LF lie one after the other in their text: all but the last,
    // whose line end may not be there, decode as one stream, without a step for each line.
    if (const std::string_view run = lines.CrLfRunBeforeLast(); run.size() >= 34 && HasAvx2())
        return Into(lines.back(), DecodeCrLfRunAvx2(run, dst), state);
#endif
    lines.ForEach([&](std::string_view line) { dst = Into(line, dst, state); });
    return dst;
}

template char* DecodeLinesInto<QuotedPrintableCodec>(Lines, char*, NoState&);

}  // namespace mimedocs
