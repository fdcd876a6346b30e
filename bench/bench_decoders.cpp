// Throughput of the transfer decoders, in bytes of encoded input per second, on the line
// shapes real bodies have: 76-character base64 lines, 76-character quoted-printable lines
// with soft breaks, and full 61-character uuencode "M" lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "BenchData.h"
#include "classlib/Files.h"
#include "decoders/Base64.h"
#include "decoders/Charset.h"
#include "decoders/QuotedPrintable.h"
#include "decoders/UUEncode.h"

using namespace mimedocs;

namespace {

struct Lines {
    std::vector<std::string> lines;
    std::size_t bytes = 0;  // encoded characters, line ends not counted
    explicit Lines(std::vector<std::string> encoded) : lines(std::move(encoded))
    {
        for (const auto& line : lines)
            bytes += line.size();
    }
};

Lines Base64Lines(std::size_t payload)
{
    return Lines(bench::Base64Lines(bench::RandomBytes(payload, 1)));
}

Lines QuotedPrintableLines(std::size_t payload)
{
    return Lines(bench::QuotedPrintableLines(bench::RandomText(payload, 2)));
}

Lines UULines(std::size_t payload) { return Lines(bench::UULines(bench::RandomBytes(payload, 3))); }

constexpr std::size_t kPayload = 4 << 20;

// All of `input`'s lines in one call into a buffer of their bound, as the entity parser
// decodes an attachment.
template <class Codec>
void RunLinesInto(benchmark::State& state, const Lines& input)
{
    const std::vector<std::string_view> views(input.lines.begin(), input.lines.end());
    std::string out(DecodedBound<Codec>(views), '\0');
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeLinesInto<Codec>(views, out.data()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.bytes));
}

void BM_Base64StepLines(benchmark::State& state)
{
    static const Lines input = Base64Lines(kPayload);
    for (auto _ : state) {
        std::string out;
        Base64State st;
        for (const auto& line : input.lines)
            DecodeAppend<Base64Codec>(line, out, st);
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
        out.reserve(Base64DecodedBound(input.bytes, Base64State{}));
        Base64State st;
        for (const auto& line : input.lines)
            DecodeAppend<Base64Codec>(line, out, st);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.bytes));
}
BENCHMARK(BM_Base64StepLinesReserved)->Unit(benchmark::kMillisecond);

void BM_Base64LinesInto(benchmark::State& state)
{
    static const Lines input = Base64Lines(kPayload);
    RunLinesInto<Base64Codec>(state, input);
}
BENCHMARK(BM_Base64LinesInto)->Unit(benchmark::kMillisecond);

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
            DecodeAppend<QuotedPrintableCodec>(line, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.bytes));
}
BENCHMARK(BM_QuotedPrintableLines)->Unit(benchmark::kMillisecond);

void BM_QuotedPrintableLinesInto(benchmark::State& state)
{
    static const Lines input = QuotedPrintableLines(kPayload);
    RunLinesInto<QuotedPrintableCodec>(state, input);
}
BENCHMARK(BM_QuotedPrintableLinesInto)->Unit(benchmark::kMillisecond);

// French text, where an escape comes every few characters.
void BM_QuotedPrintableFrenchLinesInto(benchmark::State& state)
{
    static const Lines input = Lines(bench::QuotedPrintableLines(bench::FrenchText(kPayload, 6)));
    RunLinesInto<QuotedPrintableCodec>(state, input);
}
BENCHMARK(BM_QuotedPrintableFrenchLinesInto)->Unit(benchmark::kMillisecond);

// The same French text as a message file holds it, its lines ending in CR LF and split from the
// one block, which decodes as one stream.
void BM_QuotedPrintableFrenchCrLfText(benchmark::State& state)
{
    static const std::string text = [] {
        const std::string french = bench::FrenchText(kPayload, 6);
        std::string joined;
        // Its paragraphs end in CR LF, a line end each, the others soft line breaks.
        for (std::size_t at = 0, next; at < french.size(); at = next + 2) {
            next = std::min(french.find("\r\n", at), french.size());
            for (const std::string& line :
                 bench::QuotedPrintableLines(std::string_view(french).substr(at, next - at)))
                joined += line + "\r\n";
        }
        return joined;
    }();
    static const mimedocs::LineTable table = SplitLines(text);
    const mimedocs::Lines lines = table.Of(text.data());
    std::string out(DecodedBound<QuotedPrintableCodec>(lines), '\0');
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeLinesInto<QuotedPrintableCodec>(lines, out.data()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_QuotedPrintableFrenchCrLfText)->Unit(benchmark::kMillisecond);

void BM_UULines(benchmark::State& state)
{
    static const Lines input = UULines(kPayload);
    for (auto _ : state) {
        std::string out;
        for (const auto& line : input.lines)
            DecodeAppend<UUCodec>(line, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.bytes));
}
BENCHMARK(BM_UULines)->Unit(benchmark::kMillisecond);

// A block's lines into one buffer of their exact size, as the parser decodes them.
void BM_UULinesInto(benchmark::State& state)
{
    static const Lines input = UULines(kPayload);
    const std::vector<std::string_view> views(input.lines.begin(), input.lines.end());
    std::string out(DecodedBound<UUCodec>(views), '\0');
    for (auto _ : state) {
        NoState none;
        benchmark::DoNotOptimize(UUCodec::IntoWithin(views, out.data(), out.size(), none));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.bytes));
}
BENCHMARK(BM_UULinesInto)->Unit(benchmark::kMillisecond);

// One line at a time through Into, as a caller with a line of its own decodes it.
void BM_UULineByLineInto(benchmark::State& state)
{
    static const Lines input = UULines(kPayload);
    std::string out(kPayload + 64, '\0');
    for (auto _ : state) {
        NoState none;
        char* dst = out.data();
        for (const auto& line : input.lines)
            dst = UUCodec::Into(line, dst, none);
        benchmark::DoNotOptimize(dst);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.bytes));
}
BENCHMARK(BM_UULineByLineInto)->Unit(benchmark::kMillisecond);

// Text declared iso-8859-1 (read as windows-1252) to UTF-8, in bytes of text per second: the
// decoded body of a 40 MiB quoted-printable message, through the table of 256 entries.
void BM_CharsetLatin1Text(benchmark::State& state)
{
    static const std::string text = bench::RandomText(40 << 20, 4);
    const Charset latin1 = ResolveCharset("iso-8859-1");
    for (auto _ : state) {
        std::string out = DecodeCharset(text, latin1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CharsetLatin1Text)->Unit(benchmark::kMillisecond);

// Pure ASCII under us-ascii: one scan finds nothing to convert.
void BM_CharsetAsciiText(benchmark::State& state)
{
    static const std::string text = [] {
        std::string t = bench::RandomText(40 << 20, 5);
        for (char& c : t)
            c = static_cast<char>(c & 0x7f);
        return t;
    }();
    const Charset ascii = ResolveCharset("us-ascii");
    for (auto _ : state)
        benchmark::DoNotOptimize(KeepsBytes(ascii, ShapeOf(text)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CharsetAsciiText)->Unit(benchmark::kMillisecond);

// French prose in UTF-8, whose accents come every few characters: the check that decides
// whether a Body entry is shown as UTF-8, fast and a character at a time.
void BM_Utf8CheckFrenchText(benchmark::State& state)
{
    static const std::string text = bench::FrenchText(40 << 20, 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(state.range(0) != 0 ? IsUtf8(text) : IsUtf8OneByteAtATime(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8CheckFrenchText)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
