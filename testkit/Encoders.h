// Deterministic test inputs and the plain encoders the decoders must invert, shared by the
// tests and the benchmarks: random bytes and text, base64 (RFC 4648 with padding),
// quoted-printable and uuencode lines in the shapes mailers write (76-character base64 and
// quoted-printable lines, 61-character uuencode "M" lines). Lines carry no line ends.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

inline std::string RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937_64 gen(seed);
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; i += 8) {
        const std::uint64_t v = gen();
        for (std::size_t j = 0; j < 8 && i + j < n; ++j)
            s[i + j] = static_cast<char>(v >> (8 * j));
    }
    return s;
}

// Mostly text with some 8-bit bytes, as a quoted-printable body of a European-language
// document looks.
inline std::string RandomText(std::size_t n, unsigned seed)
{
    static const std::string_view pool =
        "abcdefghijklmnopqrstuvwxyz abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ,.;:!?0123456789 _-=";
    std::mt19937 gen(seed);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::uniform_int_distribution<int> roll(0, 29);
    std::string s(n, '\0');
    for (auto& ch : s)
        ch = roll(gen) == 0 ? static_cast<char>(0xe0 + roll(gen) % 16) : pool[pick(gen)];
    return s;
}

inline std::vector<std::string> SplitEvery(std::string_view text, std::size_t width)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < text.size(); i += width)
        lines.emplace_back(text.substr(i, width));
    return lines;
}

// Appends the RFC 4648 encoding of `data`, padded with "=".
inline void AppendBase64(std::string& out, std::string_view data)
{
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const std::uint32_t v = (static_cast<unsigned char>(data[i]) << 16) |
                                (static_cast<unsigned char>(data[i + 1]) << 8) |
                                static_cast<unsigned char>(data[i + 2]);
        const char group[4] = {kAlphabet[(v >> 18) & 63], kAlphabet[(v >> 12) & 63],
                               kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
        out.append(group, 4);
    }
    const std::size_t rest = data.size() - i;
    if (rest > 0) {
        std::uint32_t v = static_cast<unsigned char>(data[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(data[i + 1]) << 8;
        const char group[4] = {kAlphabet[(v >> 18) & 63], kAlphabet[(v >> 12) & 63],
                               rest == 2 ? kAlphabet[(v >> 6) & 63] : '=', '='};
        out.append(group, 4);
    }
}

inline std::string EncodeBase64(std::string_view data)
{
    std::string s;
    s.reserve(data.size() / 3 * 4 + 4);
    AppendBase64(s, data);
    return s;
}

inline std::vector<std::string> Base64Lines(std::string_view data)
{
    return SplitEvery(EncodeBase64(data), 76);
}

inline std::vector<std::string> QuotedPrintableLines(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::vector<std::string> lines;
    std::string line;
    for (unsigned char ch : text) {
        std::string piece;
        if (ch == '=' || ch >= 0x80)
            piece = {'=', kHex[ch >> 4], kHex[ch & 15]};
        else
            piece = static_cast<char>(ch);
        if (line.size() + piece.size() > 75) {
            lines.push_back(line + '=');
            line.clear();
        }
        line += piece;
    }
    lines.push_back(line);
    return lines;
}

// One uuencoded line of up to 45 bytes; `zero` is the character for the value 0.
inline std::string EncodeUULine(std::string_view data, char zero = '`')
{
    const auto ch = [zero](unsigned v) { return v == 0 ? zero : static_cast<char>(v + 32); };
    std::string s(1, ch(static_cast<unsigned>(data.size())));
    for (std::size_t i = 0; i < data.size(); i += 3) {
        std::uint32_t v = 0;
        for (std::size_t j = 0; j < 3; ++j)
            v = (v << 8) | (i + j < data.size() ? static_cast<unsigned char>(data[i + j]) : 0u);
        s += ch((v >> 18) & 63);
        s += ch((v >> 12) & 63);
        s += ch((v >> 6) & 63);
        s += ch(v & 63);
    }
    return s;
}

inline std::vector<std::string> UULines(std::string_view data)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < data.size(); i += 45)
        lines.push_back(EncodeUULine(data.substr(i, 45)));
    return lines;
}

}  // namespace testsupport
