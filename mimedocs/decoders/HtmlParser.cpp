#include "HtmlParser.h"

#include <algorithm>
#include <new>

namespace mimedocs {

namespace {

// libxml2 2.9 compares each attribute of a tag with all before it, so a tag of n attributes
// costs n squared. It parses a tag only once its ">" has arrived, so a tag still open after
// this many bytes ends the parse before the parser reads it; a chunk is smaller, so no tag of
// more than the two together is ever read.
constexpr std::size_t kMaxTagBytes = 64 * 1024;
constexpr std::size_t kChunkBytes = 16 * 1024;

}  // namespace

HtmlPushParser::HtmlPushParser(const htmlSAXHandler& sax, void* user)
{
    ctxt_ = htmlCreatePushParserCtxt(const_cast<htmlSAXHandler*>(&sax), user, nullptr, 0, nullptr,
                                     XML_CHAR_ENCODING_UTF8);
    if (ctxt_ == nullptr)
        throw std::bad_alloc();
    // The text is UTF-8 already: a meta element must not switch the parser to another
    // charset, which libxml2 does even then unless told to ignore it. Recovery lets a
    // script hold "</p>", as browsers do, instead of ending there.
    htmlCtxtUseOptions(ctxt_, HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC | HTML_PARSE_NOERROR |
                                  HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER);
}

HtmlPushParser::~HtmlPushParser() { htmlFreeParserCtxt(ctxt_); }

bool HtmlPushParser::Feed(std::string_view text, bool last)
{
    while (!stopped_ && !text.empty()) {
        const std::size_t n = std::min(text.size(), kChunkBytes);
        // libxml2 2.9 resumes its search for a tag's ">" where the last chunk ended but
        // forgets which quote it was inside, and then waits for the end of the document;
        // searching the open tag again from its "<" costs at most the tag limit.
        if (ctxt_->instate == XML_PARSER_START_TAG)
            ctxt_->checkIndex = 0;
        htmlParseChunk(ctxt_, text.data(), static_cast<int>(n), 0);
        text.remove_prefix(n);
        const xmlParserInputPtr input = ctxt_->input;
        if (!stopped_ && ctxt_->instate == XML_PARSER_START_TAG && input != nullptr &&
            static_cast<std::size_t>(input->end - input->cur) > kMaxTagBytes)
            Stop();
    }
    if (!stopped_ && last)
        htmlParseChunk(ctxt_, nullptr, 0, 1);
    return !stopped_;
}

void HtmlPushParser::Stop()
{
    stopped_ = true;
    xmlStopParser(ctxt_);
}

}  // namespace mimedocs
