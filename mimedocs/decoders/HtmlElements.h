// What an HTML element and its attributes mean for the text layout of HtmlText.cpp: the
// rules of the elements a browser lays out as blocks, lists, table rows, links and images,
// and what hides an element or shows a link's address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <libxml/xmlstring.h>

namespace mimedocs::html {

enum : std::uint16_t {
    kBlock = 1 << 0,      // starts and ends a line
    kParagraph = 1 << 1,  // an empty line before and after
    kSkipped = 1 << 2,    // not shown, with all it holds
    kPre = 1 << 3,        // text kept as written
    kList = 1 << 4,       // items marked "* " or numbered
    kOrdered = 1 << 5,
    kWholeList = 1 << 6,  // a paragraph unless inside another list
    kItem = 1 << 7,
    kRow = 1 << 8,
    kCell = 1 << 9,
    kLink = 1 << 10,
    kImage = 1 << 11,
    kBreak = 1 << 12,
    kRule = 1 << 13,
};

// The rule of an element by its name (as libxml2 gives it, in lower case): 0 for an element
// that lays out as its text alone.
std::uint16_t RuleOf(std::string_view name);

inline std::string_view View(const xmlChar* text)
{
    return text == nullptr ? std::string_view() : reinterpret_cast<const char*>(text);
}

// `text` without the ASCII white space at either end.
std::string_view Trimmed(std::string_view text);

// A name from the parser is `literal`; the comparison stops at the first byte that differs,
// the name's terminating zero included.
template <std::size_t N>
inline bool NameIs(const xmlChar* name, const char (&literal)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (name[i] != static_cast<unsigned char>(literal[i]))
            return false;
    return true;
}

template <std::size_t N>
inline std::string_view Attribute(const xmlChar** atts, const char (&name)[N])
{
    for (std::size_t i = 0; atts != nullptr && atts[i] != nullptr; i += 2)
        if (NameIs(atts[i], name))
            return View(atts[i + 1]);
    return {};
}

// An element with a "hidden" attribute, or a style that says "display: none".
bool IsHidden(const xmlChar** atts);

// The links a reader is shown the address of: those that lead somewhere outside the message.
bool ShowsAddress(std::string_view href);

// The number an ordered list's "start" attribute gives its first item, 1 when it gives none.
long long ListStart(std::string_view value);

}  // namespace mimedocs::html
