#include "decoders/UUEncode.h"

#include <algorithm>

#include "decoders/Sextets.h"

namespace mimedocs {

namespace {

// How far ahead of the line read the text is asked for, in lines that each start one more
// cache line of it: the processor's own prefetch stops at each 4 KiB page.
constexpr std::size_t kReadAhead = 16 << 10;

// Bytes `from` (a multiple of 3) up to `n` of the data characters `data`, positions past
// their end counting 0.
inline char* DecodeFrom(std::string_view data, std::size_t n, std::size_t from, char* dst)
{
    // Whole groups of four characters that the line really holds, three bytes each.
    const std::size_t groups = std::min(n / 3, data.size() / 4);
    for (std::size_t g = from / 3; g < groups; ++g) {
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
    for (std::size_t j = std::max(from, 3 * groups); j < n; ++j) {
        const std::size_t r = j % 3;
        const std::size_t k = 4 * (j / 3) + r;
        const unsigned shift = static_cast<unsigned>(2 + 2 * r);
        dst[j] = static_cast<char>((at(k) << shift) | (at(k + 1) >> (6 - shift)));
    }
    return dst + n;
}

#if defined(MIMEDOCS_SEXTETS_AVX2)

// The most bytes a line decoded by DecodeLineAvx2 writes past its own: a block of 32
// characters stores 32 bytes for its 24, and the last group's characters may give 2 bytes
// more than the length character announces.
constexpr std::size_t kAvx2Overrun = 32 - 24 + 2;

// 32 characters to their 24 bytes, stored as 32.
__attribute__((target("avx2"))) inline void DecodeBlockAvx2(const char* src, char* dst)
{
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    const __m256i values =
        _mm256_and_si256(_mm256_sub_epi8(in, _mm256_set1_epi8(32)), _mm256_set1_epi8(63));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), PackSextetsAvx2(values));
}

// One line as DecodeFrom from 0: the characters that the line holds and its length
// character asks for, in blocks of 32, the last moved back to end where they end. A line
// with fewer than 32 of them, and what the blocks leave of a short line, go the portable
// way.
__attribute__((target("avx2"))) inline char* DecodeLineAvx2(std::string_view line, char* dst)
{
    // The line almost every encoder writes: "M" and 60 characters for 45 bytes.
    if (line.size() >= 61 && line[0] == 'M') {
        DecodeBlockAvx2(line.data() + 1, dst);
        DecodeBlockAvx2(line.data() + 29, dst + 21);
        return dst + 45;
    }
    const std::size_t n = UUDecodedSize(line);
    const std::string_view data = line.substr(std::min<std::size_t>(line.size(), 1));
    const std::size_t wanted = (n + 2) / 3 * 4;
    const std::size_t held = std::min(wanted, data.size() & ~std::size_t{3});
    std::size_t done = 0;  // characters decoded, a multiple of 4
    if (held >= 32) {
        for (; done + 32 <= held; done += 32)
            DecodeBlockAvx2(data.data() + done, dst + done / 4 * 3);
        if (done < held) {
            DecodeBlockAvx2(data.data() + held - 32, dst + (held - 32) / 4 * 3);
            done = held;
        }
    }
    if (done / 4 * 3 >= n)
        return dst + n;
    return DecodeFrom(data, n, done / 4 * 3, dst);
}

__attribute__((target("avx2"))) std::pair<std::size_t, char*> DecodeWithinAvx2(Lines lines,
                                                                               char* dst,
                                                                               std::size_t room)
{
    char* const end = dst + room;
    const std::size_t size = lines.size();
    std::size_t count = 0;
    // While the room holds the most a line writes, a line is not measured first.
    constexpr std::size_t kMost = UUCodec::CountBound(1) + kAvx2Overrun;
    for (; count < size && static_cast<std::size_t>(end - dst) >= kMost; ++count) {
        const std::string_view line = lines[count];
        __builtin_prefetch(line.data() + kReadAhead);
        dst = DecodeLineAvx2(line, dst);
    }
    NoState none;
    for (; count < size; ++count) {
        const std::string_view line = lines[count];
        const std::size_t n = UUDecodedSize(line);
        const auto left = static_cast<std::size_t>(end - dst);
        if (n > left)
            break;
        dst = left - n >= kAvx2Overrun ? DecodeLineAvx2(line, dst) : UUCodec::Into(line, dst, none);
    }
    return {count, dst};
}

#endif

}  // namespace

std::size_t UUDecodedSize(Lines lines)
{
    std::size_t total = 0;
    lines.ForEach([&total](std::string_view line) {
        __builtin_prefetch(line.data() + kReadAhead);
        total += UUDecodedSize(line);
    });
    return total;
}

char* UUCodec::Into(std::string_view line, char* dst, State&)
{
    const std::size_t n = UUDecodedSize(line);
    if (n == 0)
        return dst;
    return DecodeFrom(line.substr(1), n, 0, dst);
}

std::pair<std::size_t, char*> UUCodec::IntoWithin(Lines lines, char* dst, std::size_t room,
                                                  State& state)
{
#if defined(MIMEDOCS_SEXTETS_AVX2)
    if (HasAvx2())
        return DecodeWithinAvx2(lines, dst, room);
#endif
    char* const end = dst + room;
    const std::size_t count = lines.FindIf(0, [&](std::string_view line) {
        if (UUDecodedSize(line) > static_cast<std::size_t>(end - dst))
            return true;
        dst = Into(line, dst, state);
        return false;
    });
    return {count, dst};
}

}  // namespace mimedocs
