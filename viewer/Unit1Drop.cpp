// A message file dropped on the window, or on one of its text boxes, opens there.
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "Unit1.h"

namespace viewer {

namespace {

// The first local file a drag carries, as the bytes the file system names it by (empty when
// it carries none, or comes from this process's own list). The URL's percent-escapes are the file
// name's own bytes, which need not be UTF-8: decoded to a QString they would be lost.
std::string DraggedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls() ||
        data->data(QString::fromLatin1(kOwnDragFormat)) ==
            QByteArray::number(QCoreApplication::applicationPid()))
        return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())
                .toStdString();
    }
    return {};
}

// Takes a drag or drop that carries a local file, as a copy: a drag source that honours a
// move would delete the message file once it is dropped.
bool AcceptAsCopy(QDropEvent* event)
{
    if (DraggedFile(event->mimeData()).empty() || !(event->possibleActions() & Qt::CopyAction))
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

}  // namespace

bool TForm1::TextBoxDropEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        return AcceptAsCopy(static_cast<QDragMoveEvent*>(event));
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

void TForm1::dragEnterEvent(QDragEnterEvent* event) { AcceptAsCopy(event); }

void TForm1::dragMoveEvent(QDragMoveEvent* event) { AcceptAsCopy(event); }

void TForm1::dropEvent(QDropEvent* event)
{
    std::string file = DraggedFile(event->mimeData());
    if (file.empty() || !AcceptAsCopy(event))
        return;
    // Opened once the drop is over: the dragging program waits for its end, and an error box
    // must not hold it up.
    QMetaObject::invokeMethod(
        this, [this, name = std::move(file)] { OpenFile(name); }, Qt::QueuedConnection);
}

}  // namespace viewer
