#include "decoders/TextShape.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "classlib/Cpu.h"

namespace mimedocs {

namespace {

constexpr std::size_t kNotFound = std::string_view::npos;

// The position of the first byte above 7F, or kNotFound.
std::size_t FirstNonAscii(std::string_view text)
{
    const char* const begin = text.data();
    const char* p = begin;
    const char* const end = p + text.size();
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (const int mask = _mm_movemask_epi8(v); mask != 0)
            return static_cast<std::size_t>(p - begin) +
                   static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if ((word & 0x8080808080808080ULL) != 0)
            break;
    }
    for (; p != end; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return static_cast<std::size_t>(p - begin);
    return kNotFound;
}

bool InRange(unsigned char c, unsigned char low, unsigned char high)
{
    return c >= low && c <= high;
}

}  // namespace

bool IsAscii(std::string_view text) { return FirstNonAscii(text) == kNotFound; }

bool IsUtf8OneByteAtATime(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p != end) {
        if (*p < 0x80) {
            const std::size_t high = FirstNonAscii(std::string_view(
                reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)));
            if (high == kNotFound)
                return true;
            p += high;
        }
        // RFC 3629's UTF8-tail ranges for the second byte.
        const unsigned char c = *p;
        int tail;
        unsigned char low = 0x80, high = 0xBF;
        if (InRange(c, 0xC2, 0xDF)) {
            tail = 1;
        } else if (InRange(c, 0xE0, 0xEF)) {
            tail = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (InRange(c, 0xF0, 0xF4)) {
            tail = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (end - p <= tail || !InRange(p[1], low, high))
            return false;
        for (int i = 2; i <= tail; ++i)
            if (!InRange(p[i], 0x80, 0xBF))
                return false;
        p += tail + 1;
    }
    return true;
}

#if defined(MIMEDOCS_HAVE_AVX2_PATHS)

namespace {

// Well-formedness 32 bytes at a time, after Keiser and Lemire, "Validating UTF-8 in less than
// one instruction per byte" (2021): each byte and the one before it are classified through
// three tables of nibbles whose AND names what is wrong with the pair, and the bytes that must
// be the third or fourth of a sequence are told by the two and three bytes before them. The
// text is followed by zeros, so that a sequence cut short at its end is wrong like any other.
constexpr char kTooShort = 1 << 0;  // a lead byte, or ASCII, not followed by a continuation
constexpr char kTooLong = 1 << 1;   // ASCII followed by a continuation
constexpr char kOverlong3 = 1 << 2;
constexpr char kTooLarge = 1 << 3;  // F4 9x..Bx: above U+10FFFF
constexpr char kSurrogate = 1 << 4;
constexpr char kOverlong2 = 1 << 5;
constexpr char kTooLarge1000 = 1 << 6;  // F5..FF 8x; shares its bit with F0 8x
constexpr char kOverlong4 = 1 << 6;
constexpr char kTwoConts = static_cast<char>(1 << 7);
constexpr char kCarry = kTooShort | kTooLong | kTwoConts;

__attribute__((target("avx2"))) __m256i Table(char (&&t)[16])
{
    return _mm256_setr_epi8(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10],
                            t[11], t[12], t[13], t[14], t[15], t[0], t[1], t[2], t[3], t[4], t[5],
                            t[6], t[7], t[8], t[9], t[10], t[11], t[12], t[13], t[14], t[15]);
}

__attribute__((target("avx2"))) bool IsUtf8Avx2(const char* p, std::size_t n)
{
    const __m256i firstHigh = Table(
        {kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
         kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
         kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4});
    constexpr char kLarge = kCarry | kTooLarge | kTooLarge1000;
    const __m256i firstLow =
        Table({kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
               kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
               kLarge | kSurrogate, kLarge, kLarge});
    constexpr char kCont = kTooLong | kOverlong2 | kTwoConts;
    const __m256i secondHigh =
        Table({kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
               kTooShort, kCont | kOverlong3 | kTooLarge1000 | kOverlong4,
               kCont | kOverlong3 | kTooLarge, kCont | kSurrogate | kTooLarge,
               kCont | kSurrogate | kTooLarge, kTooShort, kTooShort, kTooShort, kTooShort});
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i previous = _mm256_setzero_si256();
    __m256i error = _mm256_setzero_si256();
    auto check = [&](__m256i input) __attribute__((target("avx2")))
    {
        // The 32 bytes before each byte's position, one, two and three back.
        const __m256i before = _mm256_permute2x128_si256(previous, input, 0x21);
        const __m256i prev1 = _mm256_alignr_epi8(input, before, 15);
        const __m256i prev2 = _mm256_alignr_epi8(input, before, 14);
        const __m256i prev3 = _mm256_alignr_epi8(input, before, 13);
        const __m256i special = _mm256_and_si256(
            _mm256_and_si256(_mm256_shuffle_epi8(
                                 firstHigh, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
                             _mm256_shuffle_epi8(firstLow, _mm256_and_si256(prev1, nibble))),
            _mm256_shuffle_epi8(secondHigh, _mm256_and_si256(_mm256_srli_epi16(input, 4), nibble)));
        const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(0xE0 - 0x80));
        const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(0xF0 - 0x80));
        const __m256i mustContinue =
            _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(kTwoConts));
        error = _mm256_or_si256(error, _mm256_xor_si256(mustContinue, special));
        previous = input;
    };
    // A block of ASCII after one that leaves no sequence open (no lead byte among its last
    // three that wants more bytes than are left) holds nothing to check.
    const __m256i open =
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                         static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
    const char* const end = p + n;
    for (; end - p >= 32; p += 32) {
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i leftOpen = _mm256_subs_epu8(previous, open);
        if (_mm256_movemask_epi8(input) == 0 && _mm256_testz_si256(leftOpen, leftOpen)) {
            previous = input;
            continue;
        }
        check(input);
        if (!_mm256_testz_si256(error, error))
            return false;
    }
    alignas(32) char last[32] = {};
    std::memcpy(last, p, static_cast<std::size_t>(end - p));
    check(_mm256_load_si256(reinterpret_cast<const __m256i*>(last)));
    return _mm256_testz_si256(error, error) != 0;
}

}  // namespace

#endif

bool IsLongTextUtf8(std::string_view text)
{
#if defined(MIMEDOCS_HAVE_AVX2_PATHS)
    if (HasAvx2())
        return IsUtf8Avx2(text.data(), text.size());
#endif
    return IsUtf8OneByteAtATime(text);
}

void TextShape::Add(std::string_view piece)
{
    // Invalid UTF-8 holds a byte above 7F: once it is seen, nothing more is to be learnt.
    if (!utf8)
        return;
    const std::size_t high = FirstNonAscii(piece);
    if (high == kNotFound)
        return;
    ascii = false;
    utf8 = IsUtf8(piece.substr(high));
}

TextShape ShapeOf(std::string_view text)
{
    TextShape shape;
    shape.Add(text);
    return shape;
}

}  // namespace mimedocs
