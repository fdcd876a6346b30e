// The text box's keys, caret (its blink with the focus), selection and edits.
#include <algorithm>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>

#include "TextView.h"

namespace viewer {

// Combining marks count, so an accent stored as its own character does not split a word.
bool TextView::IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c.isMark(); }

// The order of the branches matters. Movement and copying stand above the readOnly_ branch and so
// work in a read-only box; the keys below it change the text. Cut, paste, undo and redo stand
// above it too, but check readOnly_ themselves. Keys not used here are ignored, which lets the
// parent widget have them.
void TextView::keyPressEvent(QKeyEvent* event)
{
    EnsureLayout();
    // Shift decides whether the anchor stays, so the Move and Select forms of a key can share one
    // branch.
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const auto is = [event](QKeySequence::StandardKey key) { return event->matches(key); };

    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        ShowContextMenu(viewport()->mapToGlobal(cursorRect().bottomLeft()));
    } else if (is(QKeySequence::SelectAll)) {
        selectAll();
    } else if (is(QKeySequence::Copy)) {
        copy();
    } else if (is(QKeySequence::Cut)) {
        cut();
    } else if (is(QKeySequence::Paste)) {
        paste();
    } else if (is(QKeySequence::Undo)) {
        undo();
    } else if (is(QKeySequence::Redo)) {
        redo();
    } else if (is(QKeySequence::MoveToStartOfDocument) || is(QKeySequence::SelectStartOfDocument)) {
        MoveCursor(0, shift);
    } else if (is(QKeySequence::MoveToEndOfDocument) || is(QKeySequence::SelectEndOfDocument)) {
        MoveCursor(text_.size(), shift);
    } else if (is(QKeySequence::MoveToNextPage) || is(QKeySequence::SelectNextPage)) {
        MoveRows(visibleRowCount(), shift);
    } else if (is(QKeySequence::MoveToPreviousPage) || is(QKeySequence::SelectPreviousPage)) {
        MoveRows(-visibleRowCount(), shift);
    } else if (is(QKeySequence::MoveToNextLine) || is(QKeySequence::SelectNextLine)) {
        MoveRows(1, shift);
    } else if (is(QKeySequence::MoveToPreviousLine) || is(QKeySequence::SelectPreviousLine)) {
        MoveRows(-1, shift);
    } else if (is(QKeySequence::MoveToNextChar) || is(QKeySequence::SelectNextChar)) {
        MoveVisually(true, shift);
    } else if (is(QKeySequence::MoveToPreviousChar) || is(QKeySequence::SelectPreviousChar)) {
        MoveVisually(false, shift);
    } else if (is(QKeySequence::MoveToNextWord) || is(QKeySequence::SelectNextWord)) {
        MoveCursor(WordEnd(cursor_), shift);
    } else if (is(QKeySequence::MoveToPreviousWord) || is(QKeySequence::SelectPreviousWord)) {
        MoveCursor(WordStart(cursor_), shift);
    } else if (is(QKeySequence::MoveToStartOfLine) || is(QKeySequence::SelectStartOfLine)) {
        MoveCursor(RowStart(RowOf(cursor_)), shift);
    } else if (is(QKeySequence::MoveToEndOfLine) || is(QKeySequence::SelectEndOfLine)) {
        const int row = RowOf(cursor_);
        // With one line wrapped into rows [0, 6) and [6, 11), End on the first row would give 6,
        // which is already on the second, so the caret goes to the cluster before it. A row ended
        // by a line feed is not affected, since its end lies before the line feed.
        qsizetype end = RowEnd(row);
        // At a wrap the end of one row is the start of the next: stop before its last cluster.
        if (row + 1 < rowCount() && end == RowStart(row + 1) && end > RowStart(row))
            end = PreviousCluster(end);
        MoveCursor(end, shift);
    } else if (readOnly_) {
        event->ignore();
        return;
    } else if (is(QKeySequence::Delete)) {
        // At the end of the text, with nothing selected, the key does nothing but is still
        // accepted.
        if (hasSelection())
            DeleteSelection();
        else if (cursor_ < text_.size())
            Replace(cursor_, NextCluster(cursor_), QString());
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        // Without a selection a whole cluster goes, which may be several UTF-16 units.
        if (hasSelection())
            DeleteSelection();
        else if (cursor_ > 0)
            Replace(PreviousCluster(cursor_), cursor_, QString());
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        InsertTyped(QStringLiteral("\n"));
    } else if (!event->text().isEmpty() && event->text().at(0).isPrint() &&
               !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        // Control or Meta marks a shortcut and not typing, so such keys fall through to be
        // ignored.
        InsertTyped(event->text());
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

void TextView::inputMethodEvent(QInputMethodEvent* event)
{
    if (readOnly_) {
        event->ignore();
        return;
    }
    // An event may replace text without committing any; InsertTyped then gets an empty string and
    // just deletes the range.
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        // The replaced range is given relative to the caret. With the caret at 10, a start of -3
        // and a length of 3 select [7, 10), which InsertTyped then replaces. An existing selection
        // takes precedence over that range.
        if (event->replacementLength() > 0 && !hasSelection()) {
            const qsizetype from =
                std::clamp<qsizetype>(cursor_ + event->replacementStart(), 0, text_.size());
            const qsizetype to =
                std::min<qsizetype>(from + event->replacementLength(), text_.size());
            SetCaret(to, from);
        }
        InsertTyped(event->commitString());
    }
    // Text still being composed is kept apart from text_, so it enters neither the undo list nor
    // the accessibility events until it is committed.
    preedit_ = event->preeditString();
    viewport()->update();
    event->accept();
}

// The input method sees the caret's row as the surrounding text, not the whole text. Caret and
// anchor positions must therefore count from that row's start, or they would not match the text
// given.
QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    EnsureLayout();
    const int row = RowOf(cursor_);
    switch (query) {
    case Qt::ImEnabled:
        return !readOnly_;
    case Qt::ImCursorRectangle:
        return cursorRect();
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return static_cast<qlonglong>(cursor_ - RowStart(row));
    case Qt::ImAnchorPosition:
        // The anchor may be on another row, so it is held to this one. For a row [20, 30), an
        // anchor at 5 gives 0 and one at 45 gives 10.
        return static_cast<qlonglong>(
            std::clamp(anchor_ - RowStart(row), qsizetype(0), RowEnd(row) - RowStart(row)));
    case Qt::ImSurroundingText:
        return rowText(row);
    case Qt::ImCurrentSelection:
        // The cap keeps a huge selection from being passed to the input method.
        return selectedText().left(1024);
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// --- caret and selection -------------------------------------------------------------------

void TextView::SetCaret(qsizetype cursor, qsizetype anchor)
{
    // A selection that stays empty has not changed, wherever the caret went.
    const auto selection = [](qsizetype a, qsizetype b) {
        return a == b ? std::pair<qsizetype, qsizetype>(0, 0)
                      : std::pair<qsizetype, qsizetype>(std::min(a, b), std::max(a, b));
    };
    // Both comparisons need the old fields, so they come before the assignment. The selection is
    // compared without its direction: going from caret 2 and anchor 5 to caret 5 and anchor 2 is a
    // move but not a new selection.
    const bool reselected = selection(cursor, anchor) != selection(cursor_, anchor_);
    const bool moved = cursor != cursor_;
    // Both fields are set before anything is announced, so that a listener asking the view sees
    // the new state. Positions are stored as given; clamping is up to the callers.
    cursor_ = cursor;
    anchor_ = anchor;
    if (moved) {
        QAccessibleTextCursorEvent event(this, static_cast<int>(cursor_));
        Announce(event);
        emit cursorPositionChanged();
    }
    if (reselected) {
        QAccessibleTextSelectionEvent event(this, static_cast<int>(std::min(cursor_, anchor_)),
                                            static_cast<int>(std::max(cursor_, anchor_)));
        event.setCursorPosition(static_cast<int>(cursor_));
        Announce(event);
        emit selectionChanged();
    }
}

void TextView::setCursorPosition(qsizetype position, bool keepAnchor)
{
    MoveCursor(std::clamp<qsizetype>(position, 0, text_.size()), keepAnchor);
}

// The parameters come anchor first, while PlaceCaret takes the caret first. Thus (2, 5) puts the
// caret at 5 and the anchor at 2.
void TextView::setSelection(qsizetype anchor, qsizetype cursor)
{
    PlaceCaret(std::clamp<qsizetype>(cursor, 0, text_.size()),
               std::clamp<qsizetype>(anchor, 0, text_.size()));
}

// Without keepAnchor the anchor follows the caret, which clears the selection.
void TextView::MoveCursor(qsizetype position, bool keepAnchor)
{
    PlaceCaret(position, keepAnchor ? anchor_ : position);
}

// The common end of a deliberate caret move. It forgets the column kept for Up and Down and ends
// the run of typing, so that what is typed next starts a new undo step. The layout comes first
// because scrolling to the caret needs its row.
void TextView::PlaceCaret(qsizetype cursor, qsizetype anchor)
{
    EnsureLayout();
    SetCaret(cursor, anchor);
    preferredX_ = -1;
    typing_ = false;
    EnsureCursorVisible();
    RestartBlink();
}

// Left and Right step through the row in visual order, a cluster at a time, as the text engine
// places them; past the row's visual edge the caret goes on to the next or previous cluster.
void TextView::MoveVisually(bool right, bool keepAnchor)
{
    EnsureLayout();
    if (!keepAnchor && hasSelection()) {
        const bool rtl = rows_.RightToLeft(static_cast<std::size_t>(RowOf(cursor_)));
        // Without Shift, an arrow key closes the selection at the side it points to. Right goes to
        // the larger position in a left-to-right row and to the smaller one in a right-to-left
        // row.
        MoveCursor(right != rtl ? std::max(cursor_, anchor_) : std::min(cursor_, anchor_), false);
        return;
    }
    const int row = RowOf(cursor_);
    const QTextLayout& layout = RowLayout(row);
    // The layout covers a single row, so its positions count from the row's start.
    const int inRow = static_cast<int>(cursor_ - RowStart(row));
    const auto step = [&](int from) {
        return right ? layout.rightCursorPosition(from) : layout.leftCursorPosition(from);
    };
    // The engine steps by glyphs: a cluster it draws as several (a flag without a flag glyph)
    // is still one step.
    int moved = step(inRow);
    while (moved != inRow && !IsClusterStart(row, RowStart(row) + moved)) {
        const int further = step(moved);
        // The engine returns the same position at the row's edge; without this check the loop
        // would not end there.
        if (further == moved)
            break;
        moved = further;
    }
    qsizetype target = RowStart(row) + moved;
    // No step was possible, so the caret is at the visual edge and goes on in text order: Right
    // leads forward in a left-to-right row and back in a right-to-left one.
    if (moved == inRow) {
        const bool forward = right != rows_.RightToLeft(static_cast<std::size_t>(row));
        target = forward ? NextCluster(cursor_) : PreviousCluster(cursor_);
    }
    MoveCursor(target, keepAnchor);
}

// Walks the clusters from the row's start until it reaches or passes the position. With starts at
// 0, 2 and 4, position 3 ends the walk at 4 and is not a start. The time grows with the distance
// from the row's start.
bool TextView::IsClusterStart(int row, qsizetype position) const
{
    qsizetype at = RowStart(row);
    while (at < position)
        at = NextCluster(at);
    return at == position;
}

void TextView::MoveRows(int rows, bool keepAnchor)
{
    EnsureLayout();
    // The x of the first step is kept through a run of vertical moves, so the caret returns to its
    // column after crossing a short row. A negative value means none is kept.
    const qreal x = preferredX_ >= 0 ? preferredX_ : CaretX(cursor_);
    const int from = RowOf(cursor_);
    const int to = std::clamp(from + rows, 0, rowCount() - 1);
    // A page moves the view by as much as the caret, so that the caret keeps its place on screen.
    if (std::abs(rows) > 1)
        ScrollToRow(firstVisibleRow() + (to - from));
    // Down on the last row goes to the end of the text, and Up on the first row to its start. With
    // 10 rows, one step down from row 9 stays on 9 and so goes to the end, while a page down from
    // row 5 stops on row 9 and still uses x.
    const qsizetype target = to == from && rows > 0 && to == rowCount() - 1
                                 ? text_.size()
                                 : (to == from && rows < 0 && to == 0 ? 0 : PositionAtX(to, x));
    // PlaceCaret is not used here, since it would forget preferredX_.
    SetCaret(target, keepAnchor ? anchor_ : target);
    preferredX_ = x;
    typing_ = false;
    EnsureCursorVisible();
    RestartBlink();
}

// Scrolls by as little as will show the caret's row. With row 10 at the top and 20 rows in view, a
// caret on row 35 makes row 16 the top one. PlaceCaret, MoveRows and Apply bring the layout up to
// date before calling it.
void TextView::EnsureCursorVisible()
{
    const int row = RowOf(cursor_);
    const int top = firstVisibleRow();
    const int inView = visibleRowCount();
    if (row < top)
        ScrollToRow(row);
    else if (row >= top + inView)
        ScrollToRow(row - inView + 1);
    viewport()->update();
}

// The scroll bar counts in rows, and Qt holds the value to its range, so a row past either end
// does no harm.
void TextView::ScrollToRow(int row) { verticalScrollBar()->setValue(row); }

qsizetype TextView::NextCluster(qsizetype position) const
{
    return static_cast<qsizetype>(rows_.NextCluster(static_cast<std::size_t>(position)));
}

qsizetype TextView::PreviousCluster(qsizetype position) const
{
    return static_cast<qsizetype>(rows_.PreviousCluster(static_cast<std::size_t>(position)));
}

// Goes back over what is not a word, then over the word itself. In "ab, cd", position 4 leads to 0
// and position 5 to 4.
qsizetype TextView::WordStart(qsizetype position) const
{
    qsizetype p = std::min(position, text_.size());
    while (p > 0 && !IsWordChar(text_.at(p - 1)))
        --p;
    while (p > 0 && IsWordChar(text_.at(p - 1)))
        --p;
    return p;
}

// The mirror of WordStart: it stops after the next word, not before it. In "ab, cd", position 2
// leads to 6.
qsizetype TextView::WordEnd(qsizetype position) const
{
    qsizetype p = position;
    const qsizetype n = text_.size();
    while (p < n && !IsWordChar(text_.at(p)))
        ++p;
    while (p < n && IsWordChar(text_.at(p)))
        ++p;
    return p;
}

void TextView::selectAll()
{
    // SetCaret is called directly so that the view does not scroll to the end of the text.
    SetCaret(text_.size(), 0);
    typing_ = false;
    ExportSelection();
    viewport()->update();
}

void TextView::copy()
{
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

// Fills the separate selection clipboard that some platforms, such as X11, paste from with the
// middle button. An empty selection leaves its old contents.
void TextView::ExportSelection()
{
    QClipboard* clipboard = QApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void TextView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
}

void TextView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    caretShown_ = false;
    viewport()->update();
}

void TextView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == blink_.timerId()) {
        caretShown_ = !caretShown_;
        // Just the caret's strip is repainted on a blink, with a small margin at its sides.
        viewport()->update(cursorRect().adjusted(-1, 0, 2, 0));
    } else if (event->timerId() == autoScroll_.timerId()) {
        // While the pointer is held outside the view no mouse moves need arrive, so the timer both
        // scrolls and extends the selection. The caret goes to the outermost visible row on that
        // side: with row 11 on top and 20 rows in view, scrolling down puts it at the end of row
        // 30.
        ScrollToRow(firstVisibleRow() + autoScrollStep_);
        const int edge = autoScrollStep_ < 0
                             ? firstVisibleRow()
                             : std::min(rowCount() - 1, firstVisibleRow() + visibleRowCount() - 1);
        SetCaret(autoScrollStep_ < 0 ? RowStart(edge) : RowEnd(edge), anchor_);
        viewport()->update();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

// The caret is shown at once and so stays visible while it moves. The flash time covers a full on
// and off cycle, so 1000 ms gives a tick every 500. A time of zero turns blinking off and leaves
// the caret shown.
void TextView::RestartBlink()
{
    caretShown_ = true;
    const int period = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (hasFocus() && !readOnly_ && period > 0)
        blink_.start(period, this);
    else
        blink_.stop();
    viewport()->update();
}

// --- editing -------------------------------------------------------------------------------

void TextView::cut()
{
    if (readOnly_ || !hasSelection())
        return;
    // The copy must come first, as the deletion clears the selection.
    copy();
    DeleteSelection();
}

void TextView::paste()
{
    if (readOnly_)
        return;
    const QString text = QApplication::clipboard()->text();
    // Returning here keeps the selection from being deleted when the clipboard has no text.
    if (text.isEmpty())
        return;
    const qsizetype from = std::min(cursor_, anchor_);
    Replace(from, std::max(cursor_, anchor_), text);
}

// The range is made valid before the edit. An end before the start becomes an insertion at the
// start: in 10 units of text, (8, 3) inserts at 8.
void TextView::replaceText(qsizetype from, qsizetype to, const QString& text)
{
    if (readOnly_)
        return;
    from = std::clamp<qsizetype>(from, 0, text_.size());
    to = std::clamp<qsizetype>(to, from, text_.size());
    Replace(from, to, text);
}

void TextView::DeleteSelection()
{
    if (readOnly_ || !hasSelection())
        return;
    Replace(std::min(cursor_, anchor_), std::max(cursor_, anchor_), QString());
}

// Does not check readOnly_ itself; the key, input method and middle click handlers do so before
// calling it.
void TextView::InsertTyped(const QString& text)
{
    const qsizetype from = std::min(cursor_, anchor_);
    Replace(from, std::max(cursor_, anchor_), text, true);
}

// New edits are recorded here and carried out by Apply. Undo and redo call Apply directly, since
// going through here would record them again and clear redo_.
void TextView::Replace(qsizetype from, qsizetype to, const QString& text, bool mergeTyping)
{
    // The removed text, the caret and the anchor must be taken before Apply changes them, for undo
    // to bring them back.
    Edit edit{from, text_.mid(from, to - from), text, cursor_, anchor_};
    // Typed characters one after another undo together, as one word.
    if (mergeTyping && typing_ && edit.removed.isEmpty() && !undo_.empty() &&
        undo_.back().position + undo_.back().inserted.size() == from && !text.contains(u'\n')) {
        // If "ab" was typed at 4, its entry ends at 6, and a "c" typed at 6 makes it "abc". The
        // entry keeps the caret from before its first character, so one undo goes back there.
        undo_.back().inserted += text;
    } else {
        undo_.push_back(edit);
    }
    // Undone edits hold positions in a text that this edit changes, so they can no longer be
    // redone.
    redo_.clear();
    // Apply gets the new piece and not the merged entry, whose earlier part is already in the
    // text.
    Apply(edit, false);
    typing_ = mergeTyping && !text.contains(u'\n');
}

// Carries out an edit, or takes it back by swapping the removed and inserted texts. The callers
// look after undo_, redo_ and typing_.
void TextView::Apply(const Edit& edit, bool reverse)
{
    const QString& removed = reverse ? edit.inserted : edit.removed;
    const QString& inserted = reverse ? edit.removed : edit.inserted;
    // The rows must fit the old text before it changes, because Replaced is told just the start of
    // the change and its old and new ends. Replacing 3 units at 10 with 5 passes 10, 13 and 15.
    EnsureLayout();
    text_.replace(edit.position, removed.size(), inserted);
    const auto from = static_cast<std::size_t>(edit.position);
    rows_.Replaced(View(), from, from + static_cast<std::size_t>(removed.size()),
                   from + static_cast<std::size_t>(inserted.size()));
    rowLayouts_.clear();
    UpdateScrollRange();
    const auto position = static_cast<int>(edit.position);
    // The text change is announced before SetCaret announces the caret, so a listener already has
    // the new text when the caret moves.
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(this, position, inserted);
        Announce(event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, position, removed);
        Announce(event);
    } else {
        QAccessibleTextUpdateEvent event(this, position, removed, inserted);
        Announce(event);
    }
    // Undo brings back the caret and selection from before the edit; otherwise the caret goes
    // after the inserted text.
    if (reverse)
        SetCaret(edit.cursorBefore, edit.anchorBefore);
    else
        SetCaret(edit.position + inserted.size(), edit.position + inserted.size());
    preferredX_ = -1;
    EnsureCursorVisible();
    RestartBlink();
}

void TextView::undo()
{
    if (readOnly_ || undo_.empty())
        return;
    // A copy is needed, since pop_back destroys the entry.
    const Edit edit = undo_.back();
    undo_.pop_back();
    redo_.push_back(edit);
    Apply(edit, true);
    // Without this, characters typed next could be added to an older undo entry.
    typing_ = false;
}

void TextView::redo()
{
    if (readOnly_ || redo_.empty())
        return;
    const Edit edit = redo_.back();
    redo_.pop_back();
    // The entry goes back on undo_ directly, as Replace would clear the edits still waiting in
    // redo_.
    undo_.push_back(edit);
    Apply(edit, false);
    typing_ = false;
}

}  // namespace viewer
