#include "decoders/SingleByteTable.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "classlib/HugePages.h"

namespace mimedocs {

namespace {

// The UTF-8 size of `bytes` through the table: one byte for each ASCII byte of an
// ASCII-identity table, counted sixteen at a time.
std::size_t TableDecodedSize(std::string_view bytes, const SingleByteTable& table)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    std::size_t total = 0;
#if defined(__SSE2__)
    if (table.asciiIdentity) {
        for (; end - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            auto mask = static_cast<unsigned>(_mm_movemask_epi8(v));
            total += 16;
            for (; mask != 0; mask &= mask - 1)
                total += table.length[p[__builtin_ctz(mask)]] - 1u;
        }
    }
#endif
    for (; p != end; ++p)
        total += table.length[*p];
    return total;
}

}  // namespace

void DecodeTableAppend(std::string_view bytes, const SingleByteTable& table, std::string& out)
{
    // Sixteen bytes are stored at a time, and each entry as its whole eight bytes, so the
    // buffer has sixteen bytes of slack at its end until it is cut to the text.
    constexpr std::size_t kSlack = 16;
    const std::size_t start = out.size();
    const std::size_t size = start + TableDecodedSize(bytes, table) + kSlack;
    if (size > out.capacity()) {
        out.reserve(size);
        AdviseHugePages(out.data(), out.capacity());
    }
    out.resize(size);
    char* dst = out.data() + start;
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = src + bytes.size();
#if defined(__SSE2__)
    if (table.asciiIdentity) {
        // ASCII is copied a block at a time up to the next byte above 7F.
        while (end - src >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
            const auto mask = static_cast<unsigned>(_mm_movemask_epi8(v));
            if (mask == 0) {
                src += 16;
                dst += 16;
                continue;
            }
            const auto k = static_cast<unsigned>(__builtin_ctz(mask));
            src += k;
            dst += k;
            std::memcpy(dst, table.utf8[*src].data(), 8);
            dst += table.length[*src];
            ++src;
        }
    }
#endif
    for (; src != end; ++src) {
        std::memcpy(dst, table.utf8[*src].data(), 8);
        dst += table.length[*src];
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
}

}  // namespace mimedocs
