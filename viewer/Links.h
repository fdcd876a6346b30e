// The link rule: which runs of a text are addresses the window shows as links.
#pragma once

#include <vector>

#include <QString>
#include <QStringView>

namespace viewer {

struct Link {
    qsizetype start;
    qsizetype length;
    // What opens: the address as written, or "mailto:" and a bare mail address.
    QString url;
};

// The links of `text`, in order, by this rule:
// - an address begins with "http://", "https://", "ftp://" or "mailto:" (any case) where no
//   letter or digit comes just before; it runs to the first blank, control character, one of
//   < > " ` { } | \ ^, or the text's end, so the angle brackets of <https://...> and the
//   quotes of "https://..." stay outside it;
// - then punctuation that ends a sentence (. , ; : ! ? ' *) is taken off its end, and a
//   closing ) or ] that has no partner inside it, as in "(see https://example.org/a_(b))";
// - a bare mail address, local@domain with a dot in the domain, outside those, is a mailto
//   link (the header's <anna@example.org>);
// - what is left of an address must be more than its scheme.
std::vector<Link> FindLinks(QStringView text);

// The links of the header box's text, a line a field as NAME=value: by the same rule within
// each value, so that "TO=anna@example.org" links the address without the field's name.
std::vector<Link> FindHeaderLinks(QStringView text);

}  // namespace viewer
