// The text box's mouse and its context menu.
#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

#include "TextView.h"

namespace viewer {

void TextView::mousePressEvent(QMouseEvent* event)
{
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        // Marks the start of a drag; moves and the release are ignored without it.
        selecting_ = true;
        MoveCursor(positionAt(event->position().toPoint()),
                   (event->modifiers() & Qt::ShiftModifier) != 0);
        event->accept();
    } else if (event->button() == Qt::MiddleButton && !readOnly_ &&
               QApplication::clipboard()->supportsSelection()) {
        // The caret moves first and drops the selection, so the text goes in at the pointer
        // instead of replacing what was selected.
        MoveCursor(positionAt(event->position().toPoint()), false);
        InsertTyped(QApplication::clipboard()->text(QClipboard::Selection));
        // InsertTyped may leave the typing run open; closing it keeps the next typed characters
        // out of this undo step.
        typing_ = false;
        event->accept();
    } else {
        event->ignore();
    }
}

void TextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!selecting_ || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    const int height = viewport()->height();
    autoScrollStep_ = at.y() < 0 ? -1 : at.y() >= height ? 1 : 0;
    // The timer is not restarted while it runs, or steady mouse movement would keep putting off
    // its next tick.
    if (autoScrollStep_ != 0 && !autoScroll_.isActive())
        autoScroll_.start(50, this);
    else if (autoScrollStep_ == 0)
        autoScroll_.stop();
    // The pointer's height is held inside the view: at height 300, a y of 340 is read as 299 and
    // sets the scroll step to 1. SetCaret is used because scrolling is left to the timer.
    SetCaret(positionAt(QPoint(at.x(), std::clamp(at.y(), 0, height - 1))), anchor_);
    preferredX_ = -1;
    viewport()->update();
    event->accept();
}

void TextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && selecting_) {
        selecting_ = false;
        autoScroll_.stop();
        // The selection is exported once, at the end of the drag, and not at each move.
        ExportSelection();
        event->accept();
        return;
    }
    event->ignore();
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The word under the pointer, or the one cluster there when it is not in a word.
    qsizetype at = positionAt(event->position().toPoint());
    const qsizetype n = text_.size();
    // A position just after a word still counts as on it. In "ab cd", position 2 is the space, so
    // it steps back to 1 and "ab" is selected.
    if (!(at < n && IsWordChar(text_.at(at))) && at > 0 && IsWordChar(text_.at(at - 1)))
        --at;
    if (at < n && IsWordChar(text_.at(at))) {
        qsizetype start = at;
        while (start > 0 && IsWordChar(text_.at(start - 1)))
            --start;
        qsizetype end = at;
        while (end < n && IsWordChar(text_.at(end)))
            ++end;
        SetCaret(end, start);
    } else {
        SetCaret(NextCluster(at), at);
    }
    // The moves and the release after a double click then leave the selected word alone, which is
    // why it is exported here.
    selecting_ = false;
    ExportSelection();
    viewport()->update();
    event->accept();
}

QMenu* TextView::NewContextMenu()
{
    auto* menu = new QMenu(this);
    // The menu deletes itself when closed, so a caller must not keep the pointer beyond that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Whether an entry is enabled is settled when the menu is built, so a new menu is needed for
    // each opening.
    const auto add = [this, menu](const QString& text, QKeySequence::StandardKey key, bool enabled,
                                  void (TextView::*slot)()) {
        QAction* action = menu->addAction(text, this, slot);
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    add(tr("&Undo"), QKeySequence::Undo, !readOnly_ && isUndoAvailable(), &TextView::undo);
    add(tr("&Redo"), QKeySequence::Redo, !readOnly_ && isRedoAvailable(), &TextView::redo);
    menu->addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, !readOnly_ && hasSelection(), &TextView::cut);
    add(tr("&Copy"), QKeySequence::Copy, hasSelection(), &TextView::copy);
    add(tr("&Paste"), QKeySequence::Paste,
        !readOnly_ && !QApplication::clipboard()->text().isEmpty(), &TextView::paste);
    QAction* remove = menu->addAction(tr("Delete"), this, [this] { DeleteSelection(); });
    remove->setEnabled(!readOnly_ && hasSelection());
    menu->addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, !text_.isEmpty(), &TextView::selectAll);
    // The extension may be unset; if set, it adds its entries last, after a separator.
    if (contextMenuExtension) {
        menu->addSeparator();
        contextMenuExtension(menu);
    }
    return menu;
}

// popup returns at once while the menu stays open, so the menu has to outlive this call.
void TextView::ShowContextMenu(QPoint globalPos) { NewContextMenu()->popup(globalPos); }

void TextView::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard, the menu opens at the caret.
    ShowContextMenu(event->reason() == QContextMenuEvent::Keyboard
                        ? viewport()->mapToGlobal(cursorRect().bottomLeft())
                        : event->globalPos());
    event->accept();
}

}  // namespace viewer
