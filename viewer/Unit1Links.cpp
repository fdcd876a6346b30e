// Links: the http, https, ftp and mailto addresses of the header and the body, underlined in
// the link colour; over one the pointer is a hand and the tooltip gives the whole address.
// The boxes stay editable, so a plain click places the caret and Ctrl+click opens the address,
// as editors do.
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QUrl>

#include "Unit1.h"
#include "classlib/Errors.h"

namespace viewer {

namespace {

// The header box (0) holds NAME=value lines, whose links lie in the values.
std::vector<Link> BoxLinks(int box, QStringView text)
{
    return box == 0 ? FindHeaderLinks(text) : FindLinks(text);
}

}  // namespace

void TForm1::FindBoxLinks()
{
    links_[0] = BoxLinks(0, Memo1->toPlainText());
    links_[1] = BoxLinks(1, Memo2->toPlainText());
}

std::vector<TextView::Highlight> TForm1::LinkHighlights(int box) const
{
    const TextView* view = box == 0 ? Memo1 : Memo2;
    QTextCharFormat format;
    format.setForeground(view->palette().link());
    format.setFontUnderline(true);
    std::vector<TextView::Highlight> highlights;
    highlights.reserve(links_[box].size());
    for (const Link& link : links_[box])
        highlights.push_back({link.start, link.length, format});
    return highlights;
}

const Link* TForm1::LinkAt(int box, QPoint at)
{
    TextView* view = box == 0 ? Memo1 : Memo2;
    const std::vector<Link>& links = links_[box];
    if (links.empty())
        return nullptr;
    const qsizetype position = view->positionAt(at);
    // The caret position nearest the point lies before or after the character under it.
    for (const qsizetype c : {position - 1, position}) {
        auto it = std::upper_bound(links.begin(), links.end(), c,
                                   [](qsizetype p, const Link& link) { return p < link.start; });
        if (it == links.begin())
            continue;
        const Link& link = *std::prev(it);
        if (c >= link.start + link.length || !view->positionRect(c).contains(at))
            continue;
        // An edit in the box since the links were found: found again.
        const QString& text = view->toPlainText();
        if (link.start + link.length > text.size() ||
            QStringView(text).mid(link.start, link.length) !=
                QStringView(link.url).right(link.length)) {
            links_[box] = BoxLinks(box, text);
            FindText();
            return nullptr;
        }
        return &link;
    }
    return nullptr;
}

bool TForm1::LinkEvent(int box, QEvent* event)
{
    TextView* view = box == 0 ? Memo1 : Memo2;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (move->buttons() == Qt::NoButton)
            view->viewport()->setCursor(LinkAt(box, move->position().toPoint()) != nullptr
                                            ? Qt::PointingHandCursor
                                            : Qt::IBeamCursor);
        return false;
    }
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const Link* link = LinkAt(box, help->pos());
        if (link == nullptr)
            return false;
        QToolTip::showText(help->globalPos(),
                           link->url + u'\n' +
                               tr("Ctrl+click to open it; a click places the caret."),
                           view->viewport());
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton || !(press->modifiers() & Qt::ControlModifier))
            return false;
        const Link* link = LinkAt(box, press->position().toPoint());
        if (link == nullptr)
            return false;
        const QString url = link->url;
        RunCommand([this, &url] {
            if (!OpenWith(QUrl(url, QUrl::TolerantMode)))
                throw mimedocs::Exception(
                    tr("No application could open %1").arg(url).toStdString());
        });
        return true;
    }
    default:
        return false;
    }
}

}  // namespace viewer
