// Which charset an HTML part is in, found in the order of the WHATWG HTML standard
// ("determining the character encoding"), and its text in UTF-8.
#include "Charset.h"
#include "HtmlParser.h"
#include "HtmlText.h"
#include "classlib/Ascii.h"

namespace mimedocs {

namespace {

constexpr std::size_t kPrescanBytes = 1024;

std::string_view View(const xmlChar* text)
{
    return text == nullptr ? std::string_view() : reinterpret_cast<const char*>(text);
}

struct Prescan {
    HtmlPushParser* parser = nullptr;
    std::string label;
};

void PrescanElement(void* user, const xmlChar* name, const xmlChar** atts)
{
    auto& scan = *static_cast<Prescan*>(user);
    if (View(name) != "meta" || atts == nullptr)
        return;
    std::string_view charset, httpEquiv, content;
    for (std::size_t i = 0; atts[i] != nullptr; i += 2) {
        const std::string_view attribute = View(atts[i]);
        if (attribute == "charset")
            charset = View(atts[i + 1]);
        else if (attribute == "http-equiv")
            httpEquiv = View(atts[i + 1]);
        else if (attribute == "content")
            content = View(atts[i + 1]);
    }
    if (charset.empty() && SameTextAscii(httpEquiv, "content-type"))
        charset = CharsetOfMetaContent(content);
    if (charset.empty())
        return;
    scan.label = std::string(charset);
    scan.parser->Stop();
}

// A charset found in the document: the prescan never gives UTF-16, whose bytes could not
// have spelled the label in ASCII (WHATWG), nor a label WHATWG reads as "replacement".
Charset DocumentCharset(std::string_view label)
{
    Charset charset = ResolveCharset(label);
    if (charset.Known() && charset.icuName != nullptr &&
        SameTextAscii(std::string_view(charset.icuName).substr(0, 6), "UTF-16"))
        charset = ResolveCharset("utf-8");
    return charset;
}

}  // namespace

std::string_view CharsetOfMetaContent(std::string_view content)
{
    std::size_t at = 0;
    while (true) {
        std::size_t found = std::string_view::npos;
        for (std::size_t i = at; i + 7 <= content.size(); ++i)
            if (SameTextAscii(content.substr(i, 7), "charset")) {
                found = i;
                break;
            }
        if (found == std::string_view::npos)
            return {};
        std::size_t i = found + 7;
        while (i < content.size() && IsAsciiWhiteSpace(content[i]))
            ++i;
        if (i >= content.size() || content[i] != '=') {
            at = found + 7;
            continue;
        }
        ++i;
        while (i < content.size() && IsAsciiWhiteSpace(content[i]))
            ++i;
        if (i >= content.size())
            return {};
        if (content[i] == '"' || content[i] == '\'') {
            const auto close = content.find(content[i], i + 1);
            return close == std::string_view::npos ? std::string_view()
                                                   : content.substr(i + 1, close - i - 1);
        }
        std::size_t end = i;
        while (end < content.size() && !IsAsciiWhiteSpace(content[end]) && content[end] != ';')
            ++end;
        return content.substr(i, end - i);
    }
}

std::string PrescanHtmlCharset(std::string_view bytes)
{
    Prescan scan;
    htmlSAXHandler sax{};
    sax.startElement = PrescanElement;
    HtmlPushParser parser(sax, &scan);
    scan.parser = &parser;
    // The last tag, cut at the limit, is not read: a chunk that is not the last waits for
    // a tag's end.
    parser.Feed(bytes.substr(0, kPrescanBytes), false);
    return scan.label;
}

std::string_view HtmlToUtf8(std::string_view bytes, std::string_view label, std::string& scratch)
{
    std::string_view text = bytes;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        text = bytes.substr(3);
    } else if (bytes.starts_with("\xFF\xFE")) {
        text = scratch = DecodeCharset(bytes.substr(2), "utf-16le");
    } else if (bytes.starts_with("\xFE\xFF")) {
        text = scratch = DecodeCharset(bytes.substr(2), "utf-16be");
    } else if (const Charset declared = ResolveCharset(label); declared.Known()) {
        if (!KeepsAllText(declared))
            text = scratch = DecodeCharset(bytes, declared);
    } else if (const Charset found = DocumentCharset(PrescanHtmlCharset(bytes));
               found.Known() && !KeepsAllText(found)) {
        scratch.clear();
        DecodeCharsetAppend(bytes, found, scratch);
        text = scratch;
    }
    if (IsUtf8(text))
        return text;
    std::string read;
    DecodeCharsetAppend(text, ResolveCharset("windows-1252"), read);
    scratch = std::move(read);
    return scratch;
}

}  // namespace mimedocs
