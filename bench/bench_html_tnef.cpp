// HTML parts laid out as text and the files of TNEF streams. The rendering of a 20 MB
// newsletter-like page is timed beside libxml2's own HTML parser with empty SAX callbacks
// on the same page (BM_HtmlSaxEmptyCallbacks), the hostile shapes the renderer guards
// against are timed one by one, and the TNEF reader on 5 MB of 100 files and 50 MB of
// 1,000 files shows whether it is linear.
#include <benchmark/benchmark.h>

#include <libxml/HTMLparser.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "BenchData.h"
#include "TnefWriter.h"
#include "MimeDocs.h"
#include "decoders/HtmlText.h"
#include "decoders/Tnef.h"

using namespace mimedocs;

namespace {

constexpr std::size_t kMB = 1000 * 1000;

// A newsletter of `size` bytes: a style block, a hidden preheader, table rows of linked
// articles with styles, images with and without alt, lists.
std::string NewsletterPage(std::size_t size)
{
    std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>News</title><style>"
        "td{padding:4px}.pre{display:none}</style></head><body>"
        "<span class=\"pre\" style=\"display:none\">This week's news</span>"
        "<table width=\"600\" cellpadding=\"0\" cellspacing=\"0\">\n";
    for (int i = 0; page.size() < size; ++i) {
        const std::string n = std::to_string(i);
        page +=
            "<tr><td class=\"item\" style=\"padding:8px;font-family:Arial\"><a href=\""
            "https://news.example.com/article/" +
            n +
            "?utm_source=newsletter&amp;utm_medium=email\" style=\"color:#1a0dab\">"
            "Article number " +
            n +
            ": what happened this week</a></td><td style=\"padding:8px\">"
            "<p>Some newsletter text with a few words, &amp; an entity, <b>bold</b> and "
            "<i>italic</i> words, and more.</p><img src=\"https://cdn.example.com/i/" +
            n + ".jpg\" alt=\"Picture " + n +
            "\" width=\"80\"><img src=\"https://t.example.com/p.gif\" width=\"1\">"
            "<ul><li>first point</li><li>second point</li></ul></td></tr>\n";
    }
    page += "</table></body></html>\n";
    return page;
}

const std::string& Page()
{
    static const std::string page = NewsletterPage(20 * kMB);
    return page;
}

void BM_HtmlSaxEmptyCallbacks(benchmark::State& state)
{
    const std::string& page = Page();
    htmlSAXHandler sax{};
    sax.startElement = [](void*, const xmlChar*, const xmlChar**) {};
    sax.endElement = [](void*, const xmlChar*) {};
    sax.characters = [](void*, const xmlChar*, int) {};
    sax.ignorableWhitespace = sax.characters;
    sax.cdataBlock = sax.characters;
    for (auto _ : state) {
        htmlParserCtxtPtr ctxt =
            htmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
        htmlCtxtUseOptions(ctxt, HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC | HTML_PARSE_NOERROR |
                                     HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER);
        htmlParseChunk(ctxt, page.data(), static_cast<int>(page.size()), 1);
        htmlFreeParserCtxt(ctxt);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_HtmlSaxEmptyCallbacks)->Unit(benchmark::kMillisecond);

void BM_HtmlRenderText(benchmark::State& state)
{
    const std::string& page = Page();
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderHtmlText(page));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_HtmlRenderText)->Unit(benchmark::kMillisecond);

// The shapes that make libxml2 2.9 slow or deep, each of about a megabyte.
std::string HostilePage(int shape)
{
    std::string page = "<p>before</p>";
    switch (shape) {
    case 0:  // 100,000 nested elements
        for (int i = 0; i < 100000; ++i)
            page += "<div>";
        break;
    case 1:  // an unclosed comment
        page += "<!--" + std::string(kMB, '-');
        break;
    case 2:  // a megabyte tag
        page += "<img alt=\"" + std::string(kMB, 'x') + "\">";
        break;
    case 3:  // one tag of 100,000 attributes
        page += "<p";
        for (int i = 0; i < 100000; ++i)
            page += " a" + std::to_string(i);
        page += ">";
        break;
    case 4:  // 100,000 open formatting elements and as many stray end tags
        for (int i = 0; i < 100000; ++i)
            page += "<b>";
        for (int i = 0; i < 100000; ++i)
            page += "</i>";
        break;
    default:  // an image whose address is a megabyte of data, which is read
        page += "<img src=\"data:image/png;base64," + std::string(kMB, 'Q') + "\" alt=\"Logo\">";
        break;
    }
    return page + "after";
}

// What `work` gives, run in a child of this process (so that what it takes of memory and
// time is its own), or -1 when the child fails.
template <typename Work>
double InChild(Work work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        const double result = work();
        const bool written = write(pipeEnds[1], &result, sizeof result) == sizeof result;
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    double result = -1;
    if (child < 0 || read(pipeEnds[0], &result, sizeof result) != sizeof result)
        result = -1;
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return result;
}

// How far a whole parse of `message` takes the peak resident memory of a child process
// above what it holds when the parse starts, in MiB. The child first gives this process's
// free heap back and starts its peak again from there (clear_refs 5): pages it shares with
// this process would otherwise be written without the peak showing them.
double ParsePeakGrowthMiB(const std::string& message)
{
    return InChild([&message] {
        malloc_trim(0);
        if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", refs);
            std::fclose(refs);
        }
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        {
            TMimeDoc doc;
            doc.Source().SetText(std::string(message));
            benchmark::DoNotOptimize(doc.Attachments().Count());
        }
        getrusage(RUSAGE_SELF, &after);
        return static_cast<double>(after.ru_maxrss - before.ru_maxrss) / 1024.0;
    });
}

// A message of one part of `type` holding `body` as it stands.
std::string OnePartMessage(std::string_view type, std::string_view body)
{
    std::string message = "From: a@example.org\r\nMIME-Version: 1.0\r\nContent-Type: ";
    message += type;
    message += "\r\n\r\n";
    message += body;
    return message;
}

// The rendering's time, and the peak memory of a whole parse of the page as a text/html
// message above that of the start of its process.
void BM_HtmlHostile(benchmark::State& state)
{
    const std::string page = HostilePage(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderHtmlText(page));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.counters["parse_peak_MiB"] = ParsePeakGrowthMiB(OnePartMessage("text/html", page));
    state.counters["input_MiB"] = static_cast<double>(page.size()) / (1 << 20);
}
BENCHMARK(BM_HtmlHostile)
    ->ArgName("deep0_comment1_tag2_attributes3_formatting4_data5")
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMillisecond);

// A message of a thousand HTML parts, each a tag of 3,000 attributes that the parser reads
// at once (it fits in one chunk of its input) before the rendering can end there, the first
// part's rendering ending there and the others' not begun; beside it the same parts with
// the tag's blanks made "-" (one long element name), all rendered.
void BM_HtmlPartsCutShort(benchmark::State& state)
{
    std::string tag = "<p";
    for (int i = 0; i < 3000; ++i)
        tag += (state.range(0) == 1 ? " a" : "-a") + std::to_string(i);
    std::string message =
        "From: a@example.org\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
    for (int i = 0; i < 1000; ++i)
        message += "--b\r\nContent-Type: text/html\r\n\r\n<p>part</p>" + tag + ">after\r\n";
    message += "--b--\r\n";
    for (auto _ : state) {
        TMimeDoc doc;
        doc.Source().SetText(std::string(message));
        benchmark::DoNotOptimize(doc.Body().Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_HtmlPartsCutShort)
    ->ArgName("rendered0_attributes1")
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond);

// A winmail.dat of `files` files of `size` bytes in all.
std::string TnefStream(int files, std::size_t size)
{
    using W = testsupport::TnefWriter;
    W writer;
    writer.CodePage(1252);
    const std::string data = bench::RandomBytes(size / static_cast<std::size_t>(files), 21);
    for (int i = 0; i < files; ++i)
        writer.File("FILE" + std::to_string(i) + ".BIN", data,
                    W::Properties()
                        .String8(W::PR_ATTACH_LONG_FILENAME_A, "file " + std::to_string(i) + ".bin")
                        .String8(W::PR_ATTACH_MIME_TAG_A, "application/octet-stream"));
    return writer.Bytes();
}

void BM_TnefRead(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    const std::string stream = TnefStream(files, static_cast<std::size_t>(files) * 50 * 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadTnef(stream));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_TnefRead)->ArgName("files")->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The hostile streams of the hostile-input tests: a hundred thousand empty files, messages
// nested a thousand deep (one level read), a file and a property list whose lengths run
// past the end. The reader's time, and the peak memory of a whole parse of the stream as a
// winmail.dat above that of the start of its process.
std::string HostileTnef(int shape)
{
    using W = testsupport::TnefWriter;
    switch (shape) {
    case 0: {
        W many;
        for (int i = 0; i < 100000; ++i)
            many.File("", "", W::Properties());
        return many.Bytes();
    }
    case 1: {
        std::string stream = W().File("DEEPEST.TXT", "deepest", W::Properties()).Bytes();
        for (int i = 0; i < 1000; ++i)
            stream = W().File("LEVEL.TXT", "x", W::Properties()).Message("inner", stream).Bytes();
        return stream;
    }
    default: {
        std::string lying = W().File("A.TXT", std::string(kMB, 'a'), W::Properties()).Bytes();
        lying += '\x02';
        W::U32(lying, W::attAttachData);
        W::U32(lying, 0xFFFFFFF0);
        std::string properties;
        W::U32(properties, 0xFFFFFFFF);
        return lying + W().Attribute(W::kAttachment, W::attAttachment, properties).Bytes();
    }
    }
}

void BM_TnefHostile(benchmark::State& state)
{
    const std::string stream = HostileTnef(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadTnef(stream));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
    std::string message =
        "From: a@example.org\r\nMIME-Version: 1.0\r\n"
        "Content-Type: application/ms-tnef\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n";
    bench::AppendBase64Body(message, stream);
    state.counters["parse_peak_MiB"] = ParsePeakGrowthMiB(message);
    state.counters["input_MiB"] = static_cast<double>(stream.size()) / (1 << 20);
}
BENCHMARK(BM_TnefHostile)
    ->ArgName("empty_files0_nested1_lying2")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);

// The newsletter page as a whole message: labelled text/html, or application/octet-stream
// for the same bytes kept as an attachment and not read.
std::string PageMessage(bool html)
{
    std::string message =
        "From: News <news@example.com>\r\nSubject: This week\r\n"
        "MIME-Version: 1.0\r\nContent-Type: ";
    message += html ? "text/html; charset=utf-8" : "application/octet-stream";
    message += "\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    for (const char c : Page()) {
        if (c == '\n')
            message += '\r';
        message += c;
    }
    return message;
}

void BM_ParsePeakMemory(benchmark::State& state)
{
    const std::string message = PageMessage(state.range(0) == 1);
    double peak = 0;
    for (auto _ : state)
        peak = ParsePeakGrowthMiB(message);
    if (peak < 0)
        state.SkipWithError("the parse in the child failed");
    state.counters["parse_peak_MiB"] = peak;
}
BENCHMARK(BM_ParsePeakMemory)
    ->ArgName("octet0_html1")
    ->DenseRange(0, 1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The seconds one parse of `message` takes in a child process, whose large buffers all come
// fresh from the kernel (a fixed mmap threshold): in this process malloc would hand the
// smaller message's buffers back from its heap, already paged in, and the larger one's never,
// which times the kernel's page zeroing and not the parse. -1 when the child fails.
double ChildParseSeconds(const std::string& message)
{
    return InChild([&message] {
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
        std::string text = message;
        const auto start = std::chrono::steady_clock::now();
        {
            TMimeDoc doc;
            doc.Source().SetText(std::move(text));
            benchmark::DoNotOptimize(doc.Attachments().Count());
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
}

// A whole parse of a message whose winmail.dat carries `files` files of 50 kB, base64: the
// base64 decoded, the stream read and every file copied into an attachment of its own.
void BM_ParseTnefMessage(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    std::string message =
        "From: a@example.org\r\nMIME-Version: 1.0\r\n"
        "Content-Type: application/ms-tnef; name=\"winmail.dat\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n";
    bench::AppendBase64Body(message,
                            TnefStream(files, static_cast<std::size_t>(files) * 50 * 1000));
    for (auto _ : state) {
        const double seconds = ChildParseSeconds(message);
        if (seconds < 0) {
            state.SkipWithError("the parse in the child failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_ParseTnefMessage)
    ->ArgName("files")
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
