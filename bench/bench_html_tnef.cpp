// HTML parts laid out as text and the files of TNEF streams. The rendering of a 20 MB
// newsletter-like page is timed beside libxml2's own HTML parser with empty SAX callbacks
// on the same page (BM_HtmlSaxEmptyCallbacks), the hostile shapes the renderer guards
// against are timed one by one, and the TNEF reader on 5 MB of 100 files and 50 MB of
// 1,000 files shows whether it is linear.
#include <benchmark/benchmark.h>

#include <libxml/HTMLparser.h>

#include <string>
#include <string_view>

#include "BenchData.h"
#include "TnefWriter.h"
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
    default:  // 100,000 open formatting elements and as many stray end tags
        for (int i = 0; i < 100000; ++i)
            page += "<b>";
        for (int i = 0; i < 100000; ++i)
            page += "</i>";
        break;
    }
    return page + "after";
}

void BM_HtmlHostile(benchmark::State& state)
{
    const std::string page = HostilePage(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderHtmlText(page));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_HtmlHostile)
    ->ArgName("deep0_comment1_tag2_attributes3_formatting4")
    ->DenseRange(0, 4)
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

}  // namespace
