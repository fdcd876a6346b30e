// One whole parse of a message held in memory, in bytes of message per second: the text is
// split into Source's lines and parsed into Header, Body and Attachments, and the document
// is destroyed again, as one open of a message costs. The copy of the text handed to the
// document is made outside the timed span.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "BenchData.h"
#include "MimeDocs.h"

using namespace mimedocs;

namespace {

constexpr std::size_t kMiB = 1 << 20;
constexpr std::string_view kHead =
    "From: Bench Sender <sender@example.org>\r\n"
    "To: Bench Receiver <receiver@example.net>\r\n"
    "Date: Mon, 02 Jan 2006 15:04:05 +0100\r\n"
    "MIME-Version: 1.0\r\n";

void AppendLines(std::string& out, const std::vector<std::string>& lines)
{
    for (const auto& line : lines)
        out.append(line).append("\r\n");
}

void AppendAttachment(std::string& out, std::string_view boundary, std::string_view name,
                      std::string_view data)
{
    out.append("--").append(boundary).append("\r\n");
    out.append("Content-Type: application/octet-stream; name=\"").append(name).append("\"\r\n");
    out.append("Content-Transfer-Encoding: base64\r\n");
    out.append("Content-Disposition: attachment; filename=\"").append(name).append("\"\r\n\r\n");
    bench::AppendBase64Body(out, data);
}

std::string MultipartHead(std::string_view subject, std::string_view boundary)
{
    std::string out(kHead);
    out.append("Subject: ").append(subject).append("\r\n");
    out.append("Content-Type: multipart/mixed; boundary=\"").append(boundary).append("\"\r\n\r\n");
    out.append("This is a multi-part message in MIME format.\r\n\r\n");
    out.append("--").append(boundary).append("\r\n");
    out.append("Content-Type: text/plain; charset=\"us-ascii\"\r\n");
    out.append("Content-Transfer-Encoding: 7bit\r\n\r\n");
    out.append("Please find the data file attached.\r\n");
    return out;
}

// A short text part and one base64 attachment of `mib` MiB.
std::string Base64Message(std::size_t mib = 16)
{
    const std::string_view boundary = "=_bench_big_base64";
    std::string out = MultipartHead("one base64 attachment", boundary);
    AppendAttachment(out, boundary, "big.bin", bench::RandomBytes(mib * kMiB, 11));
    out.append("--").append(boundary).append("--\r\n");
    return out;
}

// 8 MiB of quoted-printable text in one text/plain body.
std::string QuotedPrintableMessage()
{
    std::string out(kHead);
    out.append("Subject: quoted-printable text\r\n");
    out.append("Content-Type: text/plain; charset=\"iso-8859-1\"\r\n");
    out.append("Content-Transfer-Encoding: quoted-printable\r\n\r\n");
    AppendLines(out, bench::QuotedPrintableLines(bench::RandomText(8 * kMiB, 12)));
    return out;
}

// 40 MiB of quoted-printable text declared iso-8859-1, decoded and converted to UTF-8.
std::string Latin1QuotedPrintableMessage()
{
    std::string out(kHead);
    out.append("Subject: forty megabytes of Latin-1 text\r\n");
    out.append("Content-Type: text/plain; charset=\"iso-8859-1\"\r\n");
    out.append("Content-Transfer-Encoding: quoted-printable\r\n\r\n");
    AppendLines(out, bench::QuotedPrintableLines(bench::RandomText(40 * kMiB, 15)));
    return out;
}

// A plain-text body with an 8 MiB uuencoded file cut out of it.
std::string UUInTextMessage()
{
    std::string out(kHead);
    out.append("Subject: a uuencoded file inside plain text\r\n");
    out.append("Content-Type: text/plain; charset=\"us-ascii\"\r\n\r\n");
    out.append("Hello,\r\n\r\nthe file you asked for follows.\r\n\r\nbegin 644 data.bin\r\n");
    AppendLines(out, bench::UULines(bench::RandomBytes(8 * kMiB, 13)));
    out.append("`\r\nend\r\n\r\nRegards,\r\nthe sender\r\n");
    return out;
}

// 5,000 base64 attachments of 1 KiB each.
std::string ManyPartsMessage()
{
    const std::string_view boundary = "=_bench_many_parts";
    std::string out = MultipartHead("5000 small attachments", boundary);
    const std::string data = bench::RandomBytes(5000 * 1024, 14);
    for (std::size_t i = 0; i < 5000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "part-%05zu.bin", i + 1);
        AppendAttachment(out, boundary, name, std::string_view(data).substr(i * 1024, 1024));
    }
    out.append("--").append(boundary).append("--\r\n");
    return out;
}

void RunParse(benchmark::State& state, const std::string& message)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::string text = message;
        state.ResumeTiming();
        TMimeDoc doc;
        doc.Source().SetText(std::move(text));
        benchmark::DoNotOptimize(doc.Attachments().Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}

void BM_ParseBase64Attachment(benchmark::State& state)
{
    static const std::string message = Base64Message();
    RunParse(state, message);
}
BENCHMARK(BM_ParseBase64Attachment)->Unit(benchmark::kMillisecond);

// Linearity: the same message shape with attachments of 16, 64 and 256 MiB; bytes per second
// should not fall as the message grows. A warm-up first, so that the memory the largest case
// touches is not measured while the system first hands it out. (The 256 MiB case needs about
// 1.5 GB of memory.)
void BM_ParseBase64Sizes(benchmark::State& state)
{
    const std::string message = Base64Message(static_cast<std::size_t>(state.range(0)));
    RunParse(state, message);
}
BENCHMARK(BM_ParseBase64Sizes)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->MinWarmUpTime(1.0)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

void BM_ParseQuotedPrintableText(benchmark::State& state)
{
    static const std::string message = QuotedPrintableMessage();
    RunParse(state, message);
}
BENCHMARK(BM_ParseQuotedPrintableText)->Unit(benchmark::kMillisecond);

void BM_ParseLatin1QuotedPrintable40MiB(benchmark::State& state)
{
    static const std::string message = Latin1QuotedPrintableMessage();
    RunParse(state, message);
}
BENCHMARK(BM_ParseLatin1QuotedPrintable40MiB)->Unit(benchmark::kMillisecond);

void BM_ParseUUInText(benchmark::State& state)
{
    static const std::string message = UUInTextMessage();
    RunParse(state, message);
}
BENCHMARK(BM_ParseUUInText)->Unit(benchmark::kMillisecond);

void BM_ParseManyParts(benchmark::State& state)
{
    static const std::string message = ManyPartsMessage();
    RunParse(state, message);
}
BENCHMARK(BM_ParseManyParts)->Unit(benchmark::kMillisecond);

// The uuencoded file of that message read as mimedump --extract reads it, in bytes of
// message per second: its size bound, then its pieces, from a record fresh each time.
void BM_ReadUUPieces(benchmark::State& state)
{
    static const std::string message = UUInTextMessage();
    TMimeDoc doc;
    doc.Source().SetText(std::string(message));
    const Lines lines = doc.GetAttachment(0).Data.EncodedLines();
    for (auto _ : state) {
        AttachmentData data;
        data.Defer(encUUEncode, lines);
        std::size_t total = data.SizeBound();
        data.ReadPieces([&total](std::string_view piece) { total += piece.size(); });
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_ReadUUPieces)->Unit(benchmark::kMillisecond);

// The split of a text into Source's lines alone, on the base64 message.
void BM_SplitLines(benchmark::State& state)
{
    static const std::string message = Base64Message();
    for (auto _ : state) {
        state.PauseTiming();
        std::string text = message;
        state.ResumeTiming();
        StringList lines;
        lines.SetText(std::move(text));
        benchmark::DoNotOptimize(lines.Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);

// The base64 message read from a file (in the page cache after the first run), as an open
// from disk costs: the read, the split and the parse.
void BM_LoadBase64AttachmentFromFile(benchmark::State& state)
{
    const std::string message = Base64Message();
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("mimedocs-bench-" + std::to_string(::getpid()) + ".eml"))
                                 .string();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(message.data(), 1, message.size(), f);
        std::fclose(f);
    } else {
        state.SkipWithError("cannot write the message file");
        return;
    }
    for (auto _ : state) {
        TMimeDoc doc;
        doc.Source().LoadFromFile(path);
        benchmark::DoNotOptimize(doc.Attachments().Count());
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_LoadBase64AttachmentFromFile)->Unit(benchmark::kMillisecond);

}  // namespace
