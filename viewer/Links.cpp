#include "Links.h"

#include <array>

namespace viewer {

namespace {

constexpr std::array<QStringView, 4> kSchemes = {u"http://", u"https://", u"ftp://", u"mailto:"};

bool IsAsciiAlnum(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// What cannot be part of an address as written in text.
bool EndsAddress(QChar c)
{
    if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
        return true;
    return QStringView(u"<>\"`{}|\\^").contains(c);
}

bool IsTrailingPunctuation(QChar c) { return QStringView(u".,;:!?'*").contains(c); }

// The end of the address from `start` whose scheme ends at `from`, trimmed by the rule; in
// one pass, whatever the text holds.
qsizetype AddressEnd(QStringView text, qsizetype from)
{
    qsizetype end = from;
    qsizetype parens = 0;    // "(" less ")" so far
    qsizetype brackets = 0;  // "[" less "]"
    while (end < text.size() && !EndsAddress(text[end])) {
        const QChar c = text[end++];
        parens += c == u'(' ? 1 : c == u')' ? -1 : 0;
        brackets += c == u'[' ? 1 : c == u']' ? -1 : 0;
    }
    while (end > from) {
        const QChar last = text[end - 1];
        if (IsTrailingPunctuation(last)) {
            --end;
        } else if (last == u')' && parens < 0) {
            --end;
            ++parens;
        } else if (last == u']' && brackets < 0) {
            --end;
            ++brackets;
        } else {
            break;
        }
    }
    return end;
}

// Letters, digits and marks of any script count in both halves of an address, as RFC 6531
// allows UTF-8 local parts and IDNA domain labels are written in their own script:
// "åsa@example.se" is not "sa@example.se".
bool IsAddressLetter(QChar c)
{
    return IsAsciiAlnum(c) || (c.unicode() >= 0x80 && (c.isLetterOrNumber() || c.isMark()));
}

bool IsLocalPartChar(QChar c)
{
    return IsAddressLetter(c) || QStringView(u".!#$%&'*+/=?_~-").contains(c);
}

bool IsDomainChar(QChar c) { return IsAddressLetter(c) || c == u'-' || c == u'.'; }

// A bare address around the "@" at `at`, within [from, to); its start and length, or a length
// of 0.
std::pair<qsizetype, qsizetype> BareAddress(QStringView text, qsizetype at, qsizetype from,
                                            qsizetype to)
{
    qsizetype start = at;
    while (start > from && IsLocalPartChar(text[start - 1]))
        --start;
    // The local part does not begin or end with a dot.
    while (start < at && text[start] == u'.')
        ++start;
    qsizetype end = at + 1;
    while (end < to && IsDomainChar(text[end]))
        ++end;
    while (end > at + 1 && (text[end - 1] == u'.' || text[end - 1] == u'-'))
        --end;
    const QStringView domain = text.mid(at + 1, end - at - 1);
    if (start == at || text[at - 1] == u'.' || domain.isEmpty() || !domain.contains(u'.') ||
        domain.startsWith(u'.') || domain.startsWith(u'-') || domain.contains(u".."))
        return {0, 0};
    return {start, end - start};
}

void AddBareAddresses(QStringView text, qsizetype from, qsizetype to, std::vector<Link>& links)
{
    for (qsizetype at = text.indexOf(u'@', from); at >= 0 && at < to;
         at = text.indexOf(u'@', at + 1)) {
        const auto [start, length] = BareAddress(text, at, from, to);
        if (length == 0)
            continue;
        links.push_back(
            {start, length, QStringLiteral("mailto:") + text.mid(start, length).toString()});
        at = start + length - 1;
    }
}

}  // namespace

std::vector<Link> FindLinks(QStringView text)
{
    std::vector<Link> links;
    // Where the text after the last address starts: bare addresses are looked for in each
    // stretch between two addresses.
    qsizetype done = 0;
    for (qsizetype colon = text.indexOf(u':'); colon >= 0; colon = text.indexOf(u':', colon + 1)) {
        for (const QStringView scheme : kSchemes) {
            const qsizetype name = scheme.indexOf(u':');
            const qsizetype start = colon - name;
            if (start < done || start < 0 ||
                !text.mid(start).startsWith(scheme, Qt::CaseInsensitive) ||
                (start > 0 && IsAsciiAlnum(text[start - 1])))
                continue;
            const qsizetype from = start + scheme.size();
            const qsizetype end = AddressEnd(text, from);
            if (end == from)
                continue;
            AddBareAddresses(text, done, start, links);
            links.push_back({start, end - start, text.mid(start, end - start).toString()});
            done = end;
            colon = end - 1;
            break;
        }
    }
    AddBareAddresses(text, done, text.size(), links);
    return links;
}

std::vector<Link> FindHeaderLinks(QStringView text)
{
    std::vector<Link> links;
    for (qsizetype line = 0; line <= text.size();) {
        qsizetype end = text.indexOf(u'\n', line);
        if (end < 0)
            end = text.size();
        const qsizetype equals = text.mid(line, end - line).indexOf(u'=');
        const qsizetype value = equals < 0 ? line : line + equals + 1;
        for (Link link : FindLinks(text.mid(value, end - value))) {
            link.start += value;
            links.push_back(std::move(link));
        }
        line = end + 1;
    }
    return links;
}

}  // namespace viewer
