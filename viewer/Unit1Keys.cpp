// The window's keys, the list's context menu, and the attachments' tooltips.
#include <QAction>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>

#include "QtStrings.h"
#include "Unit1.h"

namespace viewer {

namespace {

// A size as people read it, with the exact count beside it once it is more than a few bytes.
QString HumanSize(std::size_t size)
{
    const QLocale locale;
    const auto bytes = static_cast<qint64>(size);
    // Below 1024 the formatted size is already the exact count, so nothing is added.
    if (bytes < 1024)
        return locale.formattedDataSize(bytes);
    // In an English locale 1536 gives "1.5 KiB (1,536 bytes)".
    return QStringLiteral("%1 (%2 bytes)")
        .arg(locale.formattedDataSize(bytes, 1), locale.toString(bytes));
}

}  // namespace

// The content type stands on a line above the size; an attachment that names none gets the size
// alone.
QString AttachmentToolTip(const mimedocs::TAttachment& attachment)
{
    const QString size = HumanSize(attachment.Data.Size());
    if (attachment.ContentType.empty())
        return size;
    return FromUtf8(attachment.ContentType) + u'\n' + size;
}

void TForm1::AddShortcuts()
{
    const auto addShortcut = [this](std::initializer_list<QKeySequence> keys, auto slot) {
        auto* action = new QAction(this);
        action->setShortcuts(QList<QKeySequence>(keys));
        connect(action, &QAction::triggered, this, slot);
        // The parent given above only owns the action; its keys work once it is added to a widget.
        // FindEditEvent also goes through actions(), so a key added here wins over the find edit's
        // own use of it.
        addAction(action);
    };
    addShortcut({QKeySequence(Qt::CTRL | Qt::Key_O)}, [this] { Button1Click(); });
    addShortcut({QKeySequence(Qt::CTRL | Qt::Key_P)}, [this] { Print(); });
    addShortcut({QKeySequence(Qt::CTRL | Qt::Key_U)}, [this] { ViewSource(); });
    addShortcut({QKeySequence(QKeySequence::Find)}, [this] { OpenFindBar(); });
    addShortcut({QKeySequence(Qt::Key_F3)}, [this] { FindNext(); });
    addShortcut({QKeySequence(Qt::SHIFT | Qt::Key_F3)}, [this] { FindPrevious(); });
    // This entry is an action separate from the window's own Ctrl+U above, so a change of key has
    // to be made in both.
    Memo2->contextMenuExtension = [this](QMenu* menu) {
        menu->addAction(tr("View Source"), QKeySequence(Qt::CTRL | Qt::Key_U), this,
                        [this] { ViewSource(); });
    };
    addShortcut({QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_W)},
                [this] { close(); });
    // Ctrl+= as well as Ctrl++: on most keyboards "+" takes Shift.
    addShortcut({QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                [this] { SetZoom(zoom_ + kZoomStep); });
    addShortcut({QKeySequence(QKeySequence::ZoomOut)}, [this] { SetZoom(zoom_ - kZoomStep); });
    addShortcut({QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { SetZoom(100); });
}

// A negative row means no item, which leaves only Save All. The row decides just which entries
// appear: Open and Save As take no row and work on the list's selection, so the caller must pass
// the selected one.
QMenu* TForm1::NewListMenu(int row)
{
    auto* menu = new QMenu(this);
    if (row >= 0) {
        menu->addAction(tr("Open"), this, [this] { OpenAttachment(); });
        menu->addAction(tr("Save As..."), this, [this] { ListBox1DblClick(); });
    }
    QAction* all = menu->addAction(tr("Save All..."), this, [this] { SaveAllAttachments(); });
    all->setEnabled(ListBox1->count() > 0);
    return menu;
}

void TForm1::ShowListMenu(QPoint globalPos, int row)
{
    QMenu* menu = NewListMenu(row);
    // popup() returns while the menu is still open, so it cannot be deleted here. Without this
    // attribute each menu would stay a child of the window until that is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

// Mouse and tooltip events arrive at the list's viewport, with positions in its coordinates. True
// means the event is dealt with, false leaves it to the list.
bool TForm1::ListViewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        ListBox1DblClick();
        return true;
    case QEvent::ToolTip: {
        // Made when asked for: a message may have a hundred thousand attachments.
        auto* help = static_cast<QHelpEvent*>(event);
        QListWidgetItem* item = ListBox1->itemAt(help->pos());
        const int row = item == nullptr ? -1 : ListBox1->row(item);
        // Row -1 is the empty space below the items. The upper bound keeps GetAttachment within
        // the document should the list hold more rows: with 3 attachments, row 3 is turned away.
        if (row < 0 || row >= MimeDoc1.Attachments().Count()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QString tip = AttachmentToolTip(MimeDoc1.GetAttachment(row));
        // NewDragData makes no data under this same test, so the tip tells why such an item cannot
        // be dragged.
        if (!RunnableTypeOf(row).isEmpty())
            tip += u'\n' + tr("Could be run as a program: not offered for dragging; use Save As... "
                              "to keep a copy.");
        // Given the item's rectangle, Qt hides the tip once the pointer leaves that row, and the
        // next row asks for its own.
        QToolTip::showText(help->globalPos(), tip, ListBox1->viewport(),
                           ListBox1->visualItemRect(item));
        return true;
    }
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        QListWidgetItem* item = ListBox1->itemAt(menu->pos());
        // Selected before the menu opens, because its Open acts on the selection.
        if (item != nullptr)
            ListBox1->setCurrentItem(item);
        ShowListMenu(menu->globalPos(), item == nullptr ? -1 : ListBox1->row(item));
        return true;
    }
    default:
        return false;
    }
}

// Key events go to the list itself, not to its viewport, hence this second handler.
bool TForm1::ListBoxEvent(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return is the main key and Enter the keypad's; both do what a double click does.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ListBox1DblClick();
            return true;
        }
        // Shift+F10 is the menu key's other form.
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            ShowListMenuFromKeyboard();
            return true;
        }
    } else if (event->type() == QEvent::ContextMenu &&
               static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        // A context menu event with another reason falls through to false: ListViewportEvent
        // answers the mouse.
        ShowListMenuFromKeyboard();
        return true;
    }
    return false;
}

// From the keyboard: the menu of the selected item, shown over it.
void TForm1::ShowListMenuFromKeyboard()
{
    const int row = SelectedIndex();
    QListWidgetItem* item = ListBox1->item(row);
    const QRect at =
        item != nullptr ? ListBox1->visualItemRect(item) : ListBox1->viewport()->rect();
    // Both rectangles are in viewport coordinates, so the viewport does the mapping. An item 200
    // wide and 20 high at (0, 40) puts the menu at (99, 49) in it.
    ShowListMenu(ListBox1->viewport()->mapToGlobal(at.center()), row);
}

}  // namespace viewer
