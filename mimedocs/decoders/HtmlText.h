// The text of an HTML part as a browser shows it, read without a browser: libxml2's HTML
// parser driven by SAX callbacks (no tree is built, nothing is ever fetched), its text laid
// out in lines by the block, list, table, link and image rules of HtmlElements.h.
#pragma once

#include <string>
#include <string_view>

namespace mimedocs {

// The label a <meta charset> or <meta http-equiv="Content-Type" content="...charset=...">
// declares within the first 1024 bytes of a document (the WHATWG prescan), or empty.
std::string PrescanHtmlCharset(std::string_view bytes);

// The charset from a Content-Type value as a meta element writes it ("text/html;
// charset=koi8-r"), the WHATWG way: after the first "charset" (any case) followed by "=",
// up to a blank or ";", or between quotes. Empty when there is none.
std::string_view CharsetOfMetaContent(std::string_view content);

// An HTML document's bytes as valid UTF-8, the charset found in the WHATWG order: a
// byte-order mark, the Content-Type charset `label` (the whole-text rules included, so
// UTF-8 labelled Latin-1 stays UTF-8), the prescan, else the rule for unlabelled text
// (the bytes kept). Whatever is then not UTF-8 is read as windows-1252, as the display rule
// would show it. The result is `bytes` themselves, or a part of them, when they need no
// conversion, else the conversion put in `scratch`.
std::string_view HtmlToUtf8(std::string_view bytes, std::string_view label, std::string& scratch);

// The rendered text of a UTF-8 document: its lines, each followed by a LF. Malformed HTML is
// rendered as far as the parser recovers; input shapes that would make the parser slow end the
// rendering where they begin (see HtmlText.cpp and HtmlParser.cpp), and then `cutShort` is
// set.
std::string RenderHtmlText(std::string_view utf8, bool& cutShort);
std::string RenderHtmlText(std::string_view utf8);

}  // namespace mimedocs
