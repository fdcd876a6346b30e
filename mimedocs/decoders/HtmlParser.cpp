#include "HtmlParser.h"

#include <algorithm>
#include <new>

#include "classlib/Errors.h"
#include "classlib/LoadedLibrary.h"

namespace mimedocs {

namespace {

// The parser's functions from libxml2, loaded when the first HTML part is read: a process
// that shows no HTML does not pay for loading and relocating the library and its own
// dependencies, a good part of the start of mimedump on a small message.
struct LibXml2 {
    decltype(&htmlCreatePushParserCtxt) createPushParser = nullptr;
    decltype(&htmlCtxtUseOptions) useOptions = nullptr;
    decltype(&htmlParseChunk) parseChunk = nullptr;
    decltype(&htmlFreeParserCtxt) freeParser = nullptr;
    decltype(&xmlStopParser) stopParser = nullptr;
};

constexpr const char* kLibXml2 = "libxml2.so.2";

const LibXml2& Library()
{
    return LoadedLibrary<LibXml2>(kLibXml2, [](void* handle, LibXml2& found) {
        return FindFunction(handle, found.createPushParser, "htmlCreatePushParserCtxt") &&
               FindFunction(handle, found.useOptions, "htmlCtxtUseOptions") &&
               FindFunction(handle, found.parseChunk, "htmlParseChunk") &&
               FindFunction(handle, found.freeParser, "htmlFreeParserCtxt") &&
               FindFunction(handle, found.stopParser, "xmlStopParser");
    });
}

// libxml2 2.9 compares each attribute of a tag with all before it, so a tag of n attributes
// costs n squared, and it parses a tag only once its ">" has arrived. Attributes are
// separated by blanks or follow an "=" (a="1"b), so a tag open with more than this many of
// those bytes ends the parse before the parser reads it; a long value (a data: address of an
// image) has none and is read.
constexpr std::size_t kMaxTagSeparators = 1024;
constexpr std::size_t kChunkBytes = 16 * 1024;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '='; }

}  // namespace

HtmlPushParser::HtmlPushParser(const htmlSAXHandler& sax, void* user)
{
    const LibXml2& library = Library();
    ctxt_ = library.createPushParser(const_cast<htmlSAXHandler*>(&sax), user, nullptr, 0, nullptr,
                                     XML_CHAR_ENCODING_UTF8);
    if (ctxt_ == nullptr)
        throw std::bad_alloc();
    // The text is UTF-8 already: a meta element must not switch the parser to another
    // charset, which libxml2 does even then unless told to ignore it. Recovery lets a
    // script hold "</p>", as browsers do, instead of ending there.
    library.useOptions(ctxt_, HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC | HTML_PARSE_NOERROR |
                                  HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER);
}

HtmlPushParser::~HtmlPushParser() { Library().freeParser(ctxt_); }

bool HtmlPushParser::Feed(std::string_view text, bool last)
{
    while (!stopped_ && !text.empty()) {
        std::size_t n = std::min(text.size(), kChunkBytes);
        if (ctxt_->instate == XML_PARSER_START_TAG) {
            // libxml2 2.9 resumes its search for a tag's ">" where the last chunk ended but
            // forgets which quote it was inside, and then waits for the end of the document;
            // the open tag is searched again from its "<", in chunks as long as it is so far,
            // so that the searches cost twice its length. A chunk ends where the tag would
            // pass its separators, in case it is the one that closes it.
            const xmlParserInputPtr input = ctxt_->input;
            const auto open = static_cast<std::size_t>(input->end - input->cur);
            std::size_t separators = static_cast<std::size_t>(
                std::count_if(input->cur, input->end, [](xmlChar c) { return IsSeparator(c); }));
            n = std::min(text.size(), std::max(n, open));
            for (std::size_t i = 0; i < n; ++i)
                if (IsSeparator(text[i]) && ++separators > kMaxTagSeparators) {
                    n = i;
                    break;
                }
            if (n == 0) {
                Stop();
                break;
            }
            ctxt_->checkIndex = 0;
        }
        Library().parseChunk(ctxt_, text.data(), static_cast<int>(n), 0);
        text.remove_prefix(n);
    }
    if (!stopped_ && last)
        Library().parseChunk(ctxt_, nullptr, 0, 1);
    return !stopped_;
}

void HtmlPushParser::Stop()
{
    stopped_ = true;
    Library().stopParser(ctxt_);
}

}  // namespace mimedocs
