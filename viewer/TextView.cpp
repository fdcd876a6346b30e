#include "TextView.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>

#include "TextWrap.h"

namespace viewer {

namespace {

// Blank space between the frame and the text, as the platform's edit control leaves.
constexpr int kMargin = 4;

std::u16string_view View(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.constData()),
            static_cast<std::size_t>(text.size())};
}

// Characters a fixed-pitch font draws one cell wide in a run of text: the run is drawn in one
// call. Anything else (wide, control and rarer characters, whose glyph may come from another
// font with another advance) is drawn on its own at its cell.
bool DrawnInRun(char32_t c)
{
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x1100) || (c >= 0x2000 && c < 0x2C00);
}

// A control character shows as a symbol: the Control Pictures block for C0 and DEL, the
// replacement character for the C1 controls.
QChar ControlSymbol(char32_t c)
{
    if (c < 0x20)
        return QChar(char16_t(0x2400 + c));
    if (c == 0x7F)
        return QChar(char16_t(0x2421));
    return QChar(char16_t(0xFFFD));
}

bool IsControl(char32_t c) { return (c < 0x20 && c != u'\t') || (c >= 0x7F && c < 0xA0); }

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c.isMark(); }

}  // namespace

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    rows_.push_back(0);
}

TextView::~TextView() = default;

void TextView::setPlainText(const QString& text)
{
    text_ = text;
    cursor_ = anchor_ = 0;
    preferredCell_ = -1;
    undo_.clear();
    redo_.clear();
    typing_ = false;
    layoutValid_ = false;
    verticalScrollBar()->setValue(0);
    EnsureLayout();
    viewport()->update();
}

void TextView::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    RestartBlink();
}

// --- layout --------------------------------------------------------------------------------

void TextView::EnsureLayout() const
{
    if (!layoutValid_ || layoutArea_ != contentsRect().size())
        Relayout();
}

void TextView::Relayout() const
{
    const QFontMetricsF metrics(font());
    // The advance of a run of cells, as a run is drawn, rather than one glyph's rounded width.
    cellWidth_ = std::max<qreal>(1, metrics.horizontalAdvance(QString(64, u'M')) / 64);
    lineHeight_ = std::max(1, QFontMetrics(font()).lineSpacing());
    ascent_ = QFontMetrics(font()).ascent();

    const QSize area = contentsRect().size();
    const int rowsInView = std::max(1, (area.height() - 2 * kMargin) / lineHeight_);
    const auto columnsFor = [this](int width) {
        return std::max(1, static_cast<int>((width - 2 * kMargin) / cellWidth_));
    };
    // The scroll bar takes width only when the text needs it: count the rows at the full
    // width, no further than one more than the box holds.
    const int wide = columnsFor(area.width());
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    int rows = 0;
    const std::u16string_view text = View(text_);
    std::size_t start = 0;
    while (rows <= rowsInView) {
        const std::size_t end = std::min(text.find(u'\n', start), text.size());
        WrapLine(text, start, end, wide, [&](std::size_t) { return ++rows <= rowsInView; });
        if (end == text.size())
            break;
        start = end + 1;
    }
    const int columns = rows > rowsInView ? columnsFor(area.width() - barWidth) : wide;

    const qsizetype top = layoutValid_ ? RowStart(firstVisibleRow()) : 0;
    if (!layoutValid_ || columns != columns_)
        LayoutAll(columns);
    layoutValid_ = true;
    layoutArea_ = area;
    UpdateScrollRange();
    verticalScrollBar()->setValue(RowOf(top));
}

void TextView::LayoutAll(int columns) const
{
    columns_ = columns;
    const std::u16string_view text = View(text_);
    // A fresh vector: the last text's rows may have run to millions.
    rows_ = std::vector<qsizetype>();
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n')) + 1;
    rows_.reserve(lines + text.size() / static_cast<std::size_t>(columns));
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(text.find(u'\n', start), text.size());
        WrapLine(text, start, end, columns, [this](std::size_t at) {
            rows_.push_back(static_cast<qsizetype>(at));
            return true;
        });
        if (end == text.size())
            break;
        start = end + 1;
    }
}

void TextView::UpdateScrollRange() const
{
    const int rows = static_cast<int>(std::min<std::size_t>(rows_.size(), INT_MAX));
    const int inView = visibleRowCount();
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, rows - inView));
    bar->setPageStep(inView);
    bar->setSingleStep(1);
}

// The text between `from` and `oldEnd` became the text between `from` and `newEnd`: the rows
// of the logical lines it touches are made again, those after it only move.
void TextView::RelayoutSpan(qsizetype from, qsizetype oldEnd, qsizetype newEnd)
{
    if (!layoutValid_) {
        EnsureLayout();
        return;
    }
    const std::u16string_view text = View(text_);
    const qsizetype delta = newEnd - oldEnd;
    std::size_t spanStart = 0;
    if (from > 0) {
        const std::size_t lineFeed = text.rfind(u'\n', static_cast<std::size_t>(from - 1));
        spanStart = lineFeed == std::u16string_view::npos ? 0 : lineFeed + 1;
    }
    const std::size_t spanEnd =
        std::min(text.find(u'\n', static_cast<std::size_t>(newEnd)), text.size());
    const qsizetype oldSpanEnd = static_cast<qsizetype>(spanEnd) - delta;

    const auto first =
        std::lower_bound(rows_.begin(), rows_.end(), static_cast<qsizetype>(spanStart));
    const auto last = std::upper_bound(first, rows_.end(), oldSpanEnd);
    std::vector<qsizetype> fresh;
    std::size_t start = spanStart;
    for (;;) {
        const std::size_t end = std::min(text.find(u'\n', start), spanEnd);
        WrapLine(text, start, end, columns_, [&](std::size_t at) {
            fresh.push_back(static_cast<qsizetype>(at));
            return true;
        });
        if (end >= spanEnd)
            break;
        start = end + 1;
    }
    const auto at = rows_.erase(first, last);
    const auto after =
        rows_.insert(at, fresh.begin(), fresh.end()) + static_cast<std::ptrdiff_t>(fresh.size());
    for (auto it = after; it != rows_.end(); ++it)
        *it += delta;
    UpdateScrollRange();
}

qsizetype TextView::RowEnd(int row) const
{
    const auto next = static_cast<std::size_t>(row) + 1;
    if (next < rows_.size()) {
        const qsizetype start = rows_[next];
        return text_.at(start - 1) == u'\n' ? start - 1 : start;
    }
    return text_.size();
}

int TextView::RowOf(qsizetype position) const
{
    const auto it = std::upper_bound(rows_.begin(), rows_.end(), position);
    return static_cast<int>(std::max<std::ptrdiff_t>(0, it - rows_.begin() - 1));
}

int TextView::CellOf(qsizetype position) const
{
    const int row = RowOf(position);
    const char16_t* const base = reinterpret_cast<const char16_t*>(text_.constData());
    const char16_t* const end = base + RowEnd(row);
    int cell = 0;
    for (const char16_t* p = base + RowStart(row); p < base + position && p < end;) {
        const GridChar g = ReadGridChar(p, end, cell);
        cell += g.cells;
        p += g.units;
    }
    return cell;
}

// The offset nearest to cell `cell` of `row`: never inside a surrogate pair or between a
// character and the marks that go with it.
qsizetype TextView::PositionAtCell(int row, qreal cell) const
{
    const char16_t* const base = reinterpret_cast<const char16_t*>(text_.constData());
    const char16_t* const end = base + RowEnd(row);
    const char16_t* p = base + RowStart(row);
    int at = 0;
    while (p < end) {
        const GridChar g = ReadGridChar(p, end, at);
        const char16_t* next = p + g.units;
        while (next < end) {
            const GridChar mark = ReadGridChar(next, end, at + g.cells);
            if (mark.cells != 0)
                break;
            next += mark.units;
        }
        if (cell < at + g.cells / 2.0)
            break;
        at += g.cells;
        p = next;
    }
    return p - base;
}

qsizetype TextView::PositionAt(QPoint point) const
{
    EnsureLayout();
    const int offset = point.y() < kMargin ? -1 : (point.y() - kMargin) / lineHeight_;
    const int row = std::clamp(firstVisibleRow() + offset, 0, rowCount() - 1);
    return PositionAtCell(row, (point.x() - kMargin) / cellWidth_);
}

int TextView::rowCount() const
{
    EnsureLayout();
    return static_cast<int>(std::min<std::size_t>(rows_.size(), INT_MAX));
}

int TextView::columns() const
{
    EnsureLayout();
    return columns_;
}

int TextView::firstVisibleRow() const { return verticalScrollBar()->value(); }

int TextView::visibleRowCount() const
{
    if (!layoutValid_)
        EnsureLayout();
    return std::max(1, (contentsRect().height() - 2 * kMargin) / lineHeight_);
}

QString TextView::rowText(int row) const
{
    EnsureLayout();
    if (row < 0 || row >= rowCount())
        return {};
    return text_.mid(RowStart(row), RowEnd(row) - RowStart(row));
}

QRect TextView::cursorRect() const
{
    EnsureLayout();
    const int row = RowOf(cursor_);
    const int x = kMargin + static_cast<int>(CellOf(cursor_) * cellWidth_);
    const int y = kMargin + (row - firstVisibleRow()) * lineHeight_;
    return {x, y, 1, lineHeight_};
}

QString TextView::selectedText() const
{
    const qsizetype from = std::min(cursor_, anchor_);
    return text_.mid(from, std::max(cursor_, anchor_) - from);
}

// --- painting ------------------------------------------------------------------------------

void TextView::paintEvent(QPaintEvent*)
{
    EnsureLayout();
    QPainter painter(viewport());
    painter.setFont(font());
    const qsizetype selStart = std::min(cursor_, anchor_);
    const qsizetype selEnd = std::max(cursor_, anchor_);
    const int top = firstVisibleRow();
    const int shown = viewport()->height() / lineHeight_ + 2;
    for (int row = top; row < rowCount() && row < top + shown; ++row)
        DrawRow(painter, row, kMargin + (row - top) * lineHeight_, selStart, selEnd);

    if (hasFocus() && caretShown_ && !readOnly_) {
        const QRect caret = cursorRect();
        painter.fillRect(caret.adjusted(0, 0, 1, 0), palette().color(QPalette::Text));
        if (!preedit_.isEmpty()) {
            painter.setPen(palette().color(QPalette::Text));
            const QRect box(caret.topLeft(),
                            QSize(static_cast<int>(cellWidth_ * preedit_.size()), lineHeight_));
            painter.fillRect(box, palette().color(QPalette::Base));
            painter.drawText(box.x(), box.y() + ascent_, preedit_);
            painter.drawLine(box.bottomLeft(), box.bottomRight());
        }
    }
}

void TextView::DrawRow(QPainter& painter, int row, int y, qsizetype selStart,
                       qsizetype selEnd) const
{
    const char16_t* const base = reinterpret_cast<const char16_t*>(text_.constData());
    const qsizetype start = RowStart(row);
    const qsizetype end = RowEnd(row);
    const char16_t* const stop = base + end;
    const QColor text = palette().color(QPalette::Text);
    const QColor highlighted = palette().color(QPalette::HighlightedText);
    const QColor highlight = palette().color(QPalette::Highlight);
    const int baseline = y + ascent_;
    const auto xOf = [this](int cell) { return kMargin + cell * cellWidth_; };

    // A run of characters drawn in one call: [runStart, runEnd) from cell runCell.
    qsizetype runStart = start;
    int runCell = 0;
    bool runSelected = false;
    const auto flush = [&](qsizetype runEnd) {
        if (runEnd > runStart) {
            painter.setPen(runSelected ? highlighted : text);
            painter.drawText(
                QPointF(xOf(runCell), baseline),
                QString(reinterpret_cast<const QChar*>(base + runStart), runEnd - runStart));
        }
    };

    int cell = 0;
    for (qsizetype i = start; i < end;) {
        const GridChar g = ReadGridChar(base + i, stop, cell);
        const bool selected = i >= selStart && i < selEnd;
        if (selected && g.cells > 0)
            painter.fillRect(QRectF(xOf(cell), y, g.cells * cellWidth_, lineHeight_), highlight);
        if (DrawnInRun(g.code) || (g.cells == 0 && i > runStart)) {
            if (selected != runSelected) {
                flush(i);
                runStart = i;
                runCell = cell;
                runSelected = selected;
            }
            cell += g.cells;
            i += g.units;
            continue;
        }
        flush(i);
        painter.setPen(selected ? highlighted : text);
        qsizetype next = i + g.units;
        if (IsControl(g.code)) {
            painter.drawText(QPointF(xOf(cell), baseline), QString(ControlSymbol(g.code)));
        } else if (g.code != u'\t') {
            // A character with the marks that go with it, at its cell.
            while (next < end) {
                const GridChar mark = ReadGridChar(base + next, stop, cell + g.cells);
                if (mark.cells != 0 || DrawnInRun(mark.code))
                    break;
                next += mark.units;
            }
            painter.drawText(QPointF(xOf(cell), baseline),
                             QString(reinterpret_cast<const QChar*>(base + i), next - i));
        }
        cell += g.cells;
        i = next;
        runStart = i;
        runCell = cell;
        runSelected = i >= selStart && i < selEnd;
    }
    flush(end);
    // A selected line end shows as one selected cell after the row's text.
    if (end < text_.size() && text_.at(end) == u'\n' && end >= selStart && end < selEnd)
        painter.fillRect(QRectF(xOf(cell), y, cellWidth_, lineHeight_), highlight);
}

// --- events --------------------------------------------------------------------------------

bool TextView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The editing keys belong to the box while it has the focus.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll) ||
            key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Paste) ||
            key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    EnsureLayout();
}

void TextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        layoutValid_ = false;
        columns_ = 0;
        viewport()->update();
    }
}

void TextView::scrollContentsBy(int, int) { viewport()->update(); }

void TextView::keyPressEvent(QKeyEvent* event)
{
    EnsureLayout();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const auto is = [event](QKeySequence::StandardKey key) { return event->matches(key); };

    if (is(QKeySequence::SelectAll)) {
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
        MoveCursor(!shift && hasSelection() ? std::max(cursor_, anchor_) : NextCluster(cursor_),
                   shift);
    } else if (is(QKeySequence::MoveToPreviousChar) || is(QKeySequence::SelectPreviousChar)) {
        MoveCursor(!shift && hasSelection() ? std::min(cursor_, anchor_) : PreviousCluster(cursor_),
                   shift);
    } else if (is(QKeySequence::MoveToNextWord) || is(QKeySequence::SelectNextWord)) {
        MoveCursor(WordEnd(cursor_), shift);
    } else if (is(QKeySequence::MoveToPreviousWord) || is(QKeySequence::SelectPreviousWord)) {
        MoveCursor(WordStart(cursor_), shift);
    } else if (is(QKeySequence::MoveToStartOfLine) || is(QKeySequence::SelectStartOfLine)) {
        MoveCursor(RowStart(RowOf(cursor_)), shift);
    } else if (is(QKeySequence::MoveToEndOfLine) || is(QKeySequence::SelectEndOfLine)) {
        const int row = RowOf(cursor_);
        qsizetype end = RowEnd(row);
        // At a wrap the end of one row is the start of the next: stop before its last character.
        if (row + 1 < rowCount() && end == RowStart(row + 1) && end > RowStart(row))
            end = PreviousCluster(end);
        MoveCursor(end, shift);
    } else if (readOnly_) {
        event->ignore();
        return;
    } else if (is(QKeySequence::Delete)) {
        if (hasSelection())
            DeleteSelection();
        else if (cursor_ < text_.size())
            Replace(cursor_, NextCluster(cursor_), QString());
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        if (hasSelection())
            DeleteSelection();
        else if (cursor_ > 0)
            Replace(cursor_ - (cursor_ >= 2 && QChar(text_.at(cursor_ - 1)).isLowSurrogate() &&
                                       QChar(text_.at(cursor_ - 2)).isHighSurrogate()
                                   ? 2
                                   : 1),
                    cursor_, QString());
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        InsertTyped(QStringLiteral("\n"));
    } else if (!event->text().isEmpty() && event->text().at(0).isPrint() &&
               !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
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
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0 && !hasSelection()) {
            const qsizetype from =
                std::clamp<qsizetype>(cursor_ + event->replacementStart(), 0, text_.size());
            const qsizetype to =
                std::min<qsizetype>(from + event->replacementLength(), text_.size());
            anchor_ = from;
            cursor_ = to;
        }
        InsertTyped(event->commitString());
    }
    preedit_ = event->preeditString();
    viewport()->update();
    event->accept();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    EnsureLayout();
    switch (query) {
    case Qt::ImEnabled:
        return !readOnly_;
    case Qt::ImCursorRectangle:
        return cursorRect();
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return static_cast<qlonglong>(cursor_ - RowStart(RowOf(cursor_)));
    case Qt::ImAnchorPosition:
        return static_cast<qlonglong>(
            std::clamp(anchor_ - RowStart(RowOf(cursor_)), qsizetype(0),
                       RowEnd(RowOf(cursor_)) - RowStart(RowOf(cursor_))));
    case Qt::ImSurroundingText:
        return rowText(RowOf(cursor_));
    case Qt::ImCurrentSelection:
        return selectedText().left(1024);
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TextView::mousePressEvent(QMouseEvent* event)
{
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        selecting_ = true;
        preferredCell_ = -1;
        MoveCursor(PositionAt(event->position().toPoint()),
                   (event->modifiers() & Qt::ShiftModifier) != 0);
        event->accept();
    } else if (event->button() == Qt::MiddleButton && !readOnly_ &&
               QApplication::clipboard()->supportsSelection()) {
        MoveCursor(PositionAt(event->position().toPoint()), false);
        InsertTyped(QApplication::clipboard()->text(QClipboard::Selection));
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
    if (autoScrollStep_ != 0 && !autoScroll_.isActive())
        autoScroll_.start(50, this);
    else if (autoScrollStep_ == 0)
        autoScroll_.stop();
    const qsizetype target = PositionAt(QPoint(at.x(), std::clamp(at.y(), 0, height - 1)));
    cursor_ = target;
    preferredCell_ = -1;
    viewport()->update();
    event->accept();
}

void TextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && selecting_) {
        selecting_ = false;
        autoScroll_.stop();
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
    // The word under the pointer, or the one character there when it is not in a word.
    qsizetype at = PositionAt(event->position().toPoint());
    const qsizetype n = text_.size();
    if (!(at < n && IsWordChar(text_.at(at))) && at > 0 && IsWordChar(text_.at(at - 1)))
        --at;
    if (at < n && IsWordChar(text_.at(at))) {
        anchor_ = at;
        while (anchor_ > 0 && IsWordChar(text_.at(anchor_ - 1)))
            --anchor_;
        cursor_ = at;
        while (cursor_ < n && IsWordChar(text_.at(cursor_)))
            ++cursor_;
    } else {
        anchor_ = at;
        cursor_ = NextCluster(at);
    }
    selecting_ = false;
    ExportSelection();
    viewport()->update();
    event->accept();
}

QMenu* TextView::NewContextMenu()
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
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
    return menu;
}

void TextView::contextMenuEvent(QContextMenuEvent* event)
{
    NewContextMenu()->popup(event->globalPos());
    event->accept();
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
        viewport()->update(cursorRect().adjusted(-1, 0, 2, 0));
    } else if (event->timerId() == autoScroll_.timerId()) {
        ScrollToRow(firstVisibleRow() + autoScrollStep_);
        const int edge = autoScrollStep_ < 0
                             ? firstVisibleRow()
                             : std::min(rowCount() - 1, firstVisibleRow() + visibleRowCount() - 1);
        cursor_ = autoScrollStep_ < 0 ? RowStart(edge) : RowEnd(edge);
        viewport()->update();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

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

// --- caret and selection -------------------------------------------------------------------

void TextView::setCursorPosition(qsizetype position, bool keepAnchor)
{
    MoveCursor(std::clamp<qsizetype>(position, 0, text_.size()), keepAnchor);
}

void TextView::MoveCursor(qsizetype position, bool keepAnchor)
{
    EnsureLayout();
    cursor_ = position;
    if (!keepAnchor)
        anchor_ = position;
    preferredCell_ = -1;
    typing_ = false;
    EnsureCursorVisible();
    RestartBlink();
}

void TextView::MoveRows(int rows, bool keepAnchor)
{
    EnsureLayout();
    const int cell = preferredCell_ >= 0 ? preferredCell_ : CellOf(cursor_);
    const int from = RowOf(cursor_);
    const int to = std::clamp(from + rows, 0, rowCount() - 1);
    // A page moves the view by as much as the caret, so that the caret keeps its place on screen.
    if (std::abs(rows) > 1)
        ScrollToRow(firstVisibleRow() + (to - from));
    cursor_ = to == from && rows > 0 && to == rowCount() - 1
                  ? text_.size()
                  : (to == from && rows < 0 && to == 0 ? 0 : PositionAtCell(to, cell));
    if (!keepAnchor)
        anchor_ = cursor_;
    preferredCell_ = cell;
    typing_ = false;
    EnsureCursorVisible();
    RestartBlink();
}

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

void TextView::ScrollToRow(int row) { verticalScrollBar()->setValue(row); }

qsizetype TextView::NextCluster(qsizetype position) const
{
    const char16_t* const base = reinterpret_cast<const char16_t*>(text_.constData());
    const char16_t* const end = base + text_.size();
    if (position >= text_.size())
        return text_.size();
    const char16_t* p = base + position;
    p += ReadGridChar(p, end, 0).units;
    while (p < end && *p != u'\n') {
        const GridChar g = ReadGridChar(p, end, 0);
        if (g.cells != 0)
            break;
        p += g.units;
    }
    return p - base;
}

qsizetype TextView::PreviousCluster(qsizetype position) const
{
    qsizetype p = position;
    while (p > 0) {
        --p;
        if (p > 0 && QChar(text_.at(p)).isLowSurrogate() &&
            QChar(text_.at(p - 1)).isHighSurrogate())
            --p;
        const char16_t* const base = reinterpret_cast<const char16_t*>(text_.constData());
        if (text_.at(p) == u'\n' || ReadGridChar(base + p, base + text_.size(), 0).cells != 0)
            break;
    }
    return p;
}

qsizetype TextView::WordStart(qsizetype position) const
{
    qsizetype p = std::min(position, text_.size());
    while (p > 0 && !IsWordChar(text_.at(p - 1)))
        --p;
    while (p > 0 && IsWordChar(text_.at(p - 1)))
        --p;
    return p;
}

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
    anchor_ = 0;
    cursor_ = text_.size();
    typing_ = false;
    ExportSelection();
    viewport()->update();
}

void TextView::copy()
{
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

void TextView::ExportSelection()
{
    QClipboard* clipboard = QApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

// --- editing -------------------------------------------------------------------------------

void TextView::cut()
{
    if (readOnly_ || !hasSelection())
        return;
    copy();
    DeleteSelection();
}

void TextView::paste()
{
    if (readOnly_)
        return;
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    const qsizetype from = std::min(cursor_, anchor_);
    Replace(from, std::max(cursor_, anchor_), text);
}

void TextView::DeleteSelection()
{
    if (readOnly_ || !hasSelection())
        return;
    Replace(std::min(cursor_, anchor_), std::max(cursor_, anchor_), QString());
}

void TextView::InsertTyped(const QString& text)
{
    const qsizetype from = std::min(cursor_, anchor_);
    Replace(from, std::max(cursor_, anchor_), text, true);
}

void TextView::Replace(qsizetype from, qsizetype to, const QString& text, bool mergeTyping)
{
    Edit edit{from, text_.mid(from, to - from), text, cursor_, anchor_};
    // Typed characters one after another undo together, as one word.
    if (mergeTyping && typing_ && edit.removed.isEmpty() && !undo_.empty() &&
        undo_.back().position + undo_.back().inserted.size() == from && !text.contains(u'\n')) {
        undo_.back().inserted += text;
    } else {
        undo_.push_back(edit);
    }
    redo_.clear();
    Apply(edit, false);
    typing_ = mergeTyping && !text.contains(u'\n');
}

void TextView::Apply(const Edit& edit, bool reverse)
{
    const QString& removed = reverse ? edit.inserted : edit.removed;
    const QString& inserted = reverse ? edit.removed : edit.inserted;
    EnsureLayout();
    text_.replace(edit.position, removed.size(), inserted);
    RelayoutSpan(edit.position, edit.position + removed.size(), edit.position + inserted.size());
    if (reverse) {
        cursor_ = edit.cursorBefore;
        anchor_ = edit.anchorBefore;
    } else {
        cursor_ = anchor_ = edit.position + inserted.size();
    }
    preferredCell_ = -1;
    EnsureCursorVisible();
    RestartBlink();
}

void TextView::undo()
{
    if (readOnly_ || undo_.empty())
        return;
    const Edit edit = undo_.back();
    undo_.pop_back();
    redo_.push_back(edit);
    Apply(edit, true);
    typing_ = false;
}

void TextView::redo()
{
    if (readOnly_ || redo_.empty())
        return;
    const Edit edit = redo_.back();
    redo_.pop_back();
    undo_.push_back(edit);
    Apply(edit, false);
    typing_ = false;
}

}  // namespace viewer
