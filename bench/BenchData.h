// Deterministic inputs for the benchmarks: random bytes and text, and their encoded lines
// in the shapes mailers write (76-character base64 and quoted-printable lines, 61-character
// uuencode "M" lines). Line ends are not part of the lines.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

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

inline std::vector<std::string> Base64Lines(std::string_view data)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    encoded.reserve(data.size() / 3 * 4 + 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const std::uint32_t v = (static_cast<unsigned char>(data[i]) << 16) |
                                (static_cast<unsigned char>(data[i + 1]) << 8) |
                                static_cast<unsigned char>(data[i + 2]);
        encoded += alphabet[(v >> 18) & 63];
        encoded += alphabet[(v >> 12) & 63];
        encoded += alphabet[(v >> 6) & 63];
        encoded += alphabet[v & 63];
    }
    if (i < data.size()) {
        std::uint32_t v = static_cast<unsigned char>(data[i]) << 16;
        if (i + 1 < data.size())
            v |= static_cast<unsigned char>(data[i + 1]) << 8;
        encoded += alphabet[(v >> 18) & 63];
        encoded += alphabet[(v >> 12) & 63];
        encoded += i + 1 < data.size() ? alphabet[(v >> 6) & 63] : '=';
        encoded += '=';
    }
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < encoded.size(); k += 76)
        lines.push_back(encoded.substr(k, 76));
    return lines;
}

// The same lines appended to `out`, each followed by CR LF, without a string per line.
inline void AppendBase64Body(std::string& out, std::string_view data)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out.reserve(out.size() + data.size() / 57 * 78 + 80);
    for (std::size_t i = 0; i < data.size(); i += 57) {
        const std::string_view chunk = data.substr(i, 57);
        std::size_t k = 0;
        for (; k + 3 <= chunk.size(); k += 3) {
            const std::uint32_t v = (static_cast<unsigned char>(chunk[k]) << 16) |
                                    (static_cast<unsigned char>(chunk[k + 1]) << 8) |
                                    static_cast<unsigned char>(chunk[k + 2]);
            const char group[4] = {alphabet[(v >> 18) & 63], alphabet[(v >> 12) & 63],
                                   alphabet[(v >> 6) & 63], alphabet[v & 63]};
            out.append(group, 4);
        }
        if (k < chunk.size()) {
            std::uint32_t v = static_cast<unsigned char>(chunk[k]) << 16;
            if (k + 1 < chunk.size())
                v |= static_cast<unsigned char>(chunk[k + 1]) << 8;
            const char group[4] = {alphabet[(v >> 18) & 63], alphabet[(v >> 12) & 63],
                                   k + 1 < chunk.size() ? alphabet[(v >> 6) & 63] : '=', '='};
            out.append(group, 4);
        }
        out.append("\r\n");
    }
}

inline std::vector<std::string> QuotedPrintableLines(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::vector<std::string> lines;
    std::string line;
    for (unsigned char ch : text) {
        std::string piece;
        if (ch == '=' || ch >= 0x80)
            piece = {'=', hex[ch >> 4], hex[ch & 15]};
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

inline std::vector<std::string> UULines(std::string_view data)
{
    const auto ch = [](unsigned v) { return v == 0 ? '`' : static_cast<char>(v + 32); };
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < data.size(); i += 45) {
        const std::size_t n = std::min<std::size_t>(45, data.size() - i);
        std::string line(1, ch(static_cast<unsigned>(n)));
        for (std::size_t j = 0; j < n; j += 3) {
            std::uint32_t v = 0;
            for (std::size_t k = 0; k < 3; ++k)
                v = (v << 8) | (j + k < n ? static_cast<unsigned char>(data[i + j + k]) : 0u);
            line += ch((v >> 18) & 63);
            line += ch((v >> 12) & 63);
            line += ch((v >> 6) & 63);
            line += ch(v & 63);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace bench
