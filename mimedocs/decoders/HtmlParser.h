// libxml2's HTML push parser as HtmlText.cpp drives it: UTF-8 in, SAX callbacks out, no
// tree, no network, no encoding switch at a meta element, no error printed.
#pragma once

#include <libxml/HTMLparser.h>

#include <string_view>

namespace mimedocs {

class HtmlPushParser {
public:
    // `sax` and `user` are the callbacks and what they are given; the parser copies `sax`.
    HtmlPushParser(const htmlSAXHandler& sax, void* user);
    ~HtmlPushParser();
    HtmlPushParser(const HtmlPushParser&) = delete;
    HtmlPushParser& operator=(const HtmlPushParser&) = delete;

    // Parses `text` in chunks, then ends the document when `last`. Returns false once the
    // parser is stopped (by Stop, or by a start tag longer than the parser can take).
    bool Feed(std::string_view text, bool last);

    // Ends the parse: from a callback, no other callback follows.
    void Stop();
    bool Stopped() const { return stopped_; }

private:
    htmlParserCtxtPtr ctxt_ = nullptr;
    bool stopped_ = false;
};

}  // namespace mimedocs
