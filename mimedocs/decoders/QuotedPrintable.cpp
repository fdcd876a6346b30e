#include "decoders/QuotedPrintable.h"

#include <cstring>

namespace mimedocs {

namespace {

// Value of a hexadecimal digit of either case, or -1.
inline int HexValue(unsigned char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    ch |= 0x20;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

}  // namespace

char* DecodeQuotedPrintableLineInto(std::string_view line, char* dst)
{
    // The soft line break goes before the escapes are looked at, so "abc==" keeps one "=".
    const bool soft = !line.empty() && line.back() == '=';
    if (soft)
        line.remove_suffix(1);

    const char* src = line.data();
    const char* const end = src + line.size();
    while (src != end) {
        const char* eq = static_cast<const char*>(std::memchr(src, '=', static_cast<std::size_t>(end - src)));
        if (!eq) {
            std::memcpy(dst, src, static_cast<std::size_t>(end - src));
            dst += end - src;
            break;
        }
        std::memcpy(dst, src, static_cast<std::size_t>(eq - src));
        dst += eq - src;
        int hi = -1;
        int lo = -1;
        if (end - eq >= 3) {
            hi = HexValue(static_cast<unsigned char>(eq[1]));
            lo = HexValue(static_cast<unsigned char>(eq[2]));
        }
        if (hi >= 0 && lo >= 0) {
            *dst++ = static_cast<char>(hi * 16 + lo);
            src = eq + 3;
        } else {
            // Not an escape (RFC 2045 6.7, note 1): the "=" stands for itself and the next
            // character may begin one.
            *dst++ = '=';
            src = eq + 1;
        }
    }
    if (!soft) {
        *dst++ = '\r';
        *dst++ = '\n';
    }
    return dst;
}

void DecodeQuotedPrintableLine(std::string_view line, std::string& out)
{
    const std::size_t start = out.size();
    out.resize(start + line.size() + 2);
    char* const stop = DecodeQuotedPrintableLineInto(line, out.data() + start);
    out.resize(static_cast<std::size_t>(stop - out.data()));
}

std::string DecodeQuotedPrintable(std::string_view line)
{
    std::string out;
    DecodeQuotedPrintableLine(line, out);
    return out;
}

}  // namespace mimedocs
