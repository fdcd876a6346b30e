#include "decoders/HtmlElements.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "classlib/Ascii.h"

namespace mimedocs::html {

namespace {

struct ElementRule {
    std::string_view name;
    std::uint16_t flags;
};

// Sorted by name; libxml2 gives element names in lower case.
constexpr ElementRule kRules[] = {
    {"a", kLink},
    {"address", kBlock},
    {"article", kBlock},
    {"aside", kBlock},
    {"blockquote", kBlock | kParagraph},
    {"br", kBreak},
    {"caption", kBlock},
    {"center", kBlock},
    {"dd", kBlock},
    {"details", kBlock},
    {"dialog", kBlock},
    {"dir", kBlock | kList},
    {"div", kBlock},
    {"dl", kBlock | kWholeList},
    {"dt", kBlock},
    {"fieldset", kBlock},
    {"figcaption", kBlock},
    {"figure", kBlock},
    {"footer", kBlock},
    {"form", kBlock},
    {"h1", kBlock | kParagraph},
    {"h2", kBlock | kParagraph},
    {"h3", kBlock | kParagraph},
    {"h4", kBlock | kParagraph},
    {"h5", kBlock | kParagraph},
    {"h6", kBlock | kParagraph},
    {"head", kSkipped},
    {"header", kBlock},
    {"hr", kBlock | kParagraph | kRule},
    {"img", kImage},
    {"li", kBlock | kItem},
    {"listing", kPre},
    {"main", kBlock},
    {"menu", kBlock | kList},
    {"nav", kBlock},
    {"ol", kBlock | kList | kOrdered | kWholeList},
    {"p", kBlock | kParagraph},
    {"pre", kBlock | kParagraph | kPre},
    {"script", kSkipped},
    {"section", kBlock},
    {"style", kSkipped},
    {"summary", kBlock},
    {"table", kBlock | kParagraph},
    {"tbody", kBlock},
    {"td", kCell},
    {"template", kSkipped},
    {"textarea", kPre},
    {"tfoot", kBlock},
    {"th", kCell},
    {"thead", kBlock},
    {"title", kSkipped},
    {"tr", kBlock | kRow},
    {"ul", kBlock | kList | kWholeList},
};
static_assert(std::is_sorted(std::begin(kRules), std::end(kRules),
                             [](const ElementRule& a, const ElementRule& b) {
                                 return a.name < b.name;
                             }));

// Styles are read often and seldom say "display": its "y", rare in styles, is looked for
// first.
bool MentionsDisplay(std::string_view style)
{
    for (const char last : {'y', 'Y'})
        for (auto at = style.find(last, 6); at != std::string_view::npos;
             at = style.find(last, at + 1))
            if (SameTextAscii(style.substr(at - 6, 7), "display"))
                return true;
    return false;
}

// A style attribute that says "display: none" in any case or spacing, "!important" or not.
bool StyleHides(std::string_view style)
{
    if (!MentionsDisplay(style))
        return false;
    while (!style.empty()) {
        const auto semicolon = style.find(';');
        const std::string_view declaration = style.substr(0, semicolon);
        style =
            semicolon == std::string_view::npos ? std::string_view() : style.substr(semicolon + 1);
        const auto colon = declaration.find(':');
        if (colon == std::string_view::npos ||
            !SameTextAscii(Trimmed(declaration.substr(0, colon)), "display"))
            continue;
        std::string_view value = Trimmed(declaration.substr(colon + 1));
        const auto bang = value.find('!');
        if (bang != std::string_view::npos &&
            SameTextAscii(Trimmed(value.substr(bang + 1)), "important"))
            value = Trimmed(value.substr(0, bang));
        if (SameTextAscii(value, "none"))
            return true;
    }
    return false;
}

}  // namespace

std::uint16_t RuleOf(std::string_view name)
{
    const auto* rule =
        std::lower_bound(std::begin(kRules), std::end(kRules), name,
                         [](const ElementRule& r, std::string_view n) { return r.name < n; });
    return rule != std::end(kRules) && rule->name == name ? rule->flags : 0;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsAsciiWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsAsciiWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsHidden(const xmlChar** atts)
{
    for (std::size_t i = 0; atts != nullptr && atts[i] != nullptr; i += 2) {
        if (NameIs(atts[i], "hidden") ||
            (NameIs(atts[i], "style") && StyleHides(View(atts[i + 1]))))
            return true;
    }
    return false;
}

bool ShowsAddress(std::string_view href)
{
    const auto colon = href.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view scheme = href.substr(0, colon);
    return SameTextAscii(scheme, "http") || SameTextAscii(scheme, "https") ||
           SameTextAscii(scheme, "ftp") || SameTextAscii(scheme, "mailto");
}

long long ListStart(std::string_view value)
{
    value = Trimmed(value);
    long long start = 1;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), start);
    return error == std::errc() ? start : 1;
}

}  // namespace mimedocs::html
