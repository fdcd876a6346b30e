// Throughput of the transfer decoders, in bytes of encoded input per second, on the line
// shapes real bodies have: 76-character base64 lines, 76-character quoted-printable lines
// with soft breaks, and full 61-character uuencode "M" lines.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "decoders/Base64.h"
#include "decoders/QuotedPrintable.h"
#include "decoders/UUEncode.h"

using namespace mimedocs;

namespace {

std::string RandomBytes(std::size_t n, unsigned seed)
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
std::string RandomText(std::size_t n, unsigned seed)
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

struct Lines {
    std::vector<std::string> lines;
    std::size_t bytes = 0;  // encoded characters, line ends not counted
    void Add(std::string line)
    {
        bytes += line.size();
        lines.push_back(std::move(line));
    }
};

Lines Base64Lines(std::size_t payload)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string data = RandomBytes(payload, 1);
    std::string encoded;
    encoded.reserve(payload / 3 * 4 + 4);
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
        const std::uint32_t v = static_cast<unsigned char>(data[i]) << 16;
        encoded += alphabet[(v >> 18) & 63];
        encoded += alphabet[(v >> 12) & 63];
        encoded += "==";
    }
    Lines out;
    for (std::size_t k = 0; k < encoded.size(); k += 76)
        out.Add(encoded.substr(k, 76));
    return out;
}

Lines QuotedPrintableLines(std::size_t payload)
{
    static const char hex[] = "0123456789ABCDEF";
    const std::string text = RandomText(payload, 2);
    Lines out;
    std::string line;
    for (unsigned char ch : text) {
        std::string piece;
        if (ch == '=' || ch >= 0x80)
            piece = {'=', hex[ch >> 4], hex[ch & 15]};
        else
            piece = static_cast<char>(ch);
        if (line.size() + piece.size() > 75) {
            out.Add(line + '=');
            line.clear();
        }
        line += piece;
    }
    out.Add(line);
    return out;
}

Lines UULines(std::size_t payload)
{
    const std::string data = RandomBytes(payload, 3);
    const auto ch = [](unsigned v) { return v == 0 ? '`' : static_cast<char>(v + 32); };
    Lines out;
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
        out.Add(std::move(line));
    }
    return out;
}

constexpr std::size_t kPayload = 4 << 20;

void BM_Base64StepLines(benchmark::State& state)
{
    static const Lines input = Base64Lines(kPayload);
    for (auto _ : state) {
        std::string out;
        Base64State st;
        for (const auto& line : input.lines)
            DecodeBase64Step(line, out, st);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.bytes));
}
BENCHMARK(BM_Base64StepLines)->Unit(benchmark::kMillisecond);

// The same with the output reserved from the encoded size up front, as a caller that knows
// the entity's extent can do: no regrowth of the result while lines are appended.
void BM_Base64StepLinesReserved(benchmark::State& state)
{
    static const Lines input = Base64Lines(kPayload);
    for (auto _ : state) {
        std::string out;
        out.reserve(input.bytes / 4 * 3 + 3);
        Base64State st;
        for (const auto& line : input.lines)
            DecodeBase64Step(line, out, st);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.bytes));
}
BENCHMARK(BM_Base64StepLinesReserved)->Unit(benchmark::kMillisecond);

// The whole payload as one text: the decoder's inner loop without per-line overhead.
void BM_Base64WholeText(benchmark::State& state)
{
    static const std::string input = [] {
        std::string s;
        for (const auto& line : Base64Lines(kPayload).lines)
            s += line;
        return s;
    }();
    for (auto _ : state) {
        std::string out = DecodeBase64(input);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_Base64WholeText)->Unit(benchmark::kMillisecond);

void BM_QuotedPrintableLines(benchmark::State& state)
{
    static const Lines input = QuotedPrintableLines(kPayload);
    for (auto _ : state) {
        std::string out;
        for (const auto& line : input.lines)
            DecodeQuotedPrintableLine(line, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.bytes));
}
BENCHMARK(BM_QuotedPrintableLines)->Unit(benchmark::kMillisecond);

void BM_UULines(benchmark::State& state)
{
    static const Lines input = UULines(kPayload);
    for (auto _ : state) {
        std::string out;
        for (const auto& line : input.lines)
            DecodeUULineTo(line, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.bytes));
}
BENCHMARK(BM_UULines)->Unit(benchmark::kMillisecond);

}  // namespace
