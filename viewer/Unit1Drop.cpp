// A message file dropped on the window, or on one of its text boxes, opens there.
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "Unit1.h"

namespace viewer {

namespace {

// The first local file a drag carries, as the bytes the file system names it by (empty when
// it carries none). The URL's percent-escapes are the file name's own bytes, which need not
// be UTF-8: decoded to a QString they would be lost.
std::string DraggedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())
                .toStdString();
    }
    return {};
}

}  // namespace

bool TForm1::TextBoxDropEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (DraggedFile(drag->mimeData()).empty())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (DraggedFile(drop->mimeData()).empty())
            return false;
        dropEvent(drop);
        return true;
    }
    default:
        return false;
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DraggedFile(event->mimeData()).empty())
        event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event)
{
    if (!DraggedFile(event->mimeData()).empty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    std::string file = DraggedFile(event->mimeData());
    if (file.empty())
        return;
    event->acceptProposedAction();
    // Opened once the drop is over: the dragging program waits for its end, and an error box
    // must not hold it up.
    QMetaObject::invokeMethod(
        this, [this, name = std::move(file)] { OpenFile(name); }, Qt::QueuedConnection);
}

}  // namespace viewer
