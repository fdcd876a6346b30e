/*
 * Shows a text in a scrolling box: it wraps and lays out rows, maps between text positions and
 * pixels, and paints the rows with their highlights, selection and caret. Layout is made on
 * demand: a change of text or font marks it stale, and EnsureLayout runs Relayout when it is stale
 * or the box has another size. Relayout picks the wrap width, fills the row model and sets the
 * scroll bar, whose value is the first visible row. Positions, hit tests and painting all go
 * through RowLayout, so they agree on where each glyph lies. The private row helpers expect
 * EnsureLayout to have run before them.
 */
#include "TextView.h"

#include <algorithm>
#include <climits>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QTextLayout>

#include "TextViewAccessible.h"

namespace viewer {

namespace {

// Blank space between the frame and the text, as the platform's edit control leaves.
constexpr int kMargin = 4;
// Rows kept laid out by the text engine: a few screens' worth.
constexpr std::size_t kKeptRowLayouts = 512;

// The returned function holds its own copy of the metrics, so it goes on measuring in the old font
// after the widget's font changes; changeEvent has to hand the row model a new one.
ClusterAdvances::Measure MeasureIn(const QFont& font)
{
    return [metrics = QFontMetricsF(font)](std::u16string_view cluster) {
        return metrics.horizontalAdvance(QString(reinterpret_cast<const QChar*>(cluster.data()),
                                                 static_cast<qsizetype>(cluster.size())));
    };
}

TextView::AccessibilityObserver g_accessibilityObserver = nullptr;

// A tab advances to the next multiple of eight spaces.
qreal TabStopIn(const QFont& font) { return 8 * QFontMetricsF(font).horizontalAdvance(u' '); }

}  // namespace

TextView::TextView(QWidget* parent)
    : QAbstractScrollArea(parent), rows_(MeasureIn(font()), TabStopIn(font()))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    rows_.SetText(View());
    // The factory serves the whole process, so a function-local static installs it once, with the
    // first box. The comma gives the initializer a value, as installFactory returns none.
    static const bool accessible = (QAccessible::installFactory(TextViewAccessibleFactory), true);
    Q_UNUSED(accessible);
}

// Defined here, where QTextLayout is a complete type: the header only declares it, and destroying
// the kept layouts needs the full one.
TextView::~TextView() = default;

void TextView::setAccessibilityObserver(AccessibilityObserver observer)
{
    g_accessibilityObserver = observer;
}

void TextView::Announce(QAccessibleEvent& event) const
{
    if (g_accessibilityObserver != nullptr)
        g_accessibilityObserver(&event);
    QAccessible::updateAccessibility(&event);
}

// The view points into text_'s own buffer and is dead once that buffer changes, so the row model
// needs a new view after each change of text_.
std::u16string_view TextView::View() const
{
    return {reinterpret_cast<const char16_t*>(text_.constData()),
            static_cast<std::size_t>(text_.size())};
}

const TextRows& TextView::rows() const
{
    EnsureLayout();
    return rows_;
}

void TextView::setPlainText(const QString& text)
{
    text_ = text;
    rows_.SetText(View());
    cursor_ = anchor_ = 0;
    preferredX_ = -1;
    // The recorded edits and the highlights are offsets into the old text and mean nothing in the
    // new one.
    undo_.clear();
    redo_.clear();
    highlights_.clear();
    typing_ = false;
    ForgetLayout();
    verticalScrollBar()->setValue(0);
    EnsureLayout();
    viewport()->update();
    QAccessibleTextUpdateEvent event(this, 0, QString(), text_);
    Announce(event);
}

void TextView::setHighlights(std::vector<Highlight> highlights)
{
    std::sort(highlights.begin(), highlights.end(),
              [](const Highlight& a, const Highlight& b) { return a.start < b.start; });
    highlights_ = std::move(highlights);
    // DrawRow uses the longest length to tell how far before a row a highlight can start and still
    // reach into it.
    longestHighlight_ = 0;
    for (const Highlight& h : highlights_)
        longestHighlight_ = std::max(longestHighlight_, h.length);
    viewport()->update();
}

void TextView::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    QAccessible::State changed;
    // The event carries which states changed, not their new values, so the flag is set even when
    // the box becomes editable.
    changed.readOnly = true;
    QAccessibleStateChangeEvent event(this, changed);
    Announce(event);
    RestartBlink();
}

// --- layout --------------------------------------------------------------------------------

void TextView::ForgetLayout()
{
    layoutValid_ = false;
    rowLayouts_.clear();
}

void TextView::EnsureLayout() const
{
    if (!layoutValid_ || layoutArea_ != contentsRect().size())
        Relayout();
}

void TextView::Relayout() const
{
    lineHeight_ = std::max(1, QFontMetrics(font()).lineSpacing());
    ascent_ = QFontMetrics(font()).ascent();
    const QSize area = contentsRect().size();
    const auto rowsInView =
        static_cast<std::size_t>(std::max(1, (area.height() - 2 * kMargin) / lineHeight_));
    // The scroll bar takes width only when the text needs it: count the rows at the full
    // width, no further than one more than the box holds.
    const qreal wide = std::max(1, area.width() - 2 * kMargin);
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Counting stops one past the rows that fit, which is enough to decide. In an area 168 pixels
    // high with 16-pixel lines, 10 rows fit: a count of 11 means the text overflows and the rows
    // wrap narrower, beside the bar.
    const qreal width = rows_.CountRows(wide, rowsInView + 1) > rowsInView
                            ? std::max(1, area.width() - barWidth - 2 * kMargin)
                            : wide;

    // The offset of the top row is read before the rows are made again, since row numbers change
    // with the width and offsets do not. After a resize the same text is thus still at the top; a
    // stale layout starts from 0.
    const qsizetype top = layoutValid_ && rows_.IsLaidOut() ? RowStart(firstVisibleRow()) : 0;
    if (!rows_.IsLaidOut() || width != rows_.Width()) {
        rows_.Layout(width);
        rowLayouts_.clear();
    }
    // Both are set before UpdateScrollRange, which calls rowCount and so EnsureLayout again;
    // otherwise that call would come back here without end. The size is that of contentsRect,
    // which does not change as the scroll bar shows or hides.
    layoutValid_ = true;
    layoutArea_ = area;
    UpdateScrollRange();
    // The value is set after the range, as the bar clamps it to the range it has at that moment.
    verticalScrollBar()->setValue(RowOf(top));
}

void TextView::UpdateScrollRange() const
{
    const int rows = rowCount();
    const int inView = visibleRowCount();
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, rows - inView));
    bar->setPageStep(inView);
    bar->setSingleStep(1);
}

int TextView::heightForAllRows(int width, int limit) const
{
    EnsureLayout();
    const int chrome = 2 * kMargin + 2 * frameWidth();
    const auto most = static_cast<std::size_t>(std::max(1, (limit - chrome) / lineHeight_));
    // Counting one row past the most that fit makes a longer text reach the limit. With a chrome
    // of 10, 16-pixel lines and a limit of 170, 3 rows give 58 pixels, while 11 give 186, cut to
    // 170.
    const std::size_t rows = rows_.CountRows(std::max(1, width - chrome), most + 1);
    return std::min(limit, chrome + static_cast<int>(rows) * lineHeight_);
}

qsizetype TextView::RowStart(int row) const
{
    return static_cast<qsizetype>(rows_.RowStart(static_cast<std::size_t>(row)));
}

qsizetype TextView::RowEnd(int row) const
{
    return static_cast<qsizetype>(rows_.RowEnd(static_cast<std::size_t>(row)));
}

int TextView::RowOf(qsizetype position) const
{
    return static_cast<int>(rows_.RowOf(static_cast<std::size_t>(position)));
}

const QTextLayout& TextView::RowLayout(int row) const
{
    const qsizetype start = RowStart(row);
    // The layouts are keyed by the row's start offset. The lookup itself adds an empty entry for a
    // new row, which the size check below counts.
    auto& kept = rowLayouts_[start];
    if (kept)
        return *kept;
    // Clearing destroys every kept layout and the entry `kept` refers to, so the function starts
    // over with an empty map. A reference returned earlier lives only until another row that is
    // not kept is asked for.
    if (rowLayouts_.size() > kKeptRowLayouts) {
        rowLayouts_.clear();
        return RowLayout(row);
    }
    QString shown = text_.mid(start, RowEnd(row) - start);
    // Each unit is replaced by exactly one unit, so an index into the laid out string is still the
    // text offset less the row's start.
    for (QChar& c : shown)
        c = QChar(DisplayUnit(c.unicode()));
    auto layout = std::make_unique<QTextLayout>(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(TabStopIn(font()));
    option.setTextDirection(rows_.RightToLeft(static_cast<std::size_t>(row)) ? Qt::RightToLeft
                                                                             : Qt::LeftToRight);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    layout->endLayout();
    kept = std::move(layout);
    return *kept;
}

qreal TextView::RowX(int row) const
{
    // A right-to-left line keeps to the right edge, as its reader expects.
    if (!rows_.RightToLeft(static_cast<std::size_t>(row)))
        return kMargin;
    const QTextLine line = RowLayout(row).lineAt(0);
    // At a wrap width of 300, a text 120 wide starts at 4 + 300 - 120 = 184.
    return kMargin + rows_.Width() - (line.isValid() ? line.naturalTextWidth() : 0);
}

int TextView::RowY(int row) const { return kMargin + (row - firstVisibleRow()) * lineHeight_; }

qreal TextView::CaretX(qsizetype position) const
{
    const int row = RowOf(position);
    const QTextLine line = RowLayout(row).lineAt(0);
    return RowX(row) + (line.isValid() ? line.cursorToX(int(position - RowStart(row))) : 0);
}

qsizetype TextView::PositionAtX(int row, qreal x) const
{
    const QTextLine line = RowLayout(row).lineAt(0);
    if (!line.isValid())
        return RowStart(row);
    const int at = line.xToCursor(x - RowX(row), QTextLine::CursorBetweenCharacters);
    // At a wrapped row's end the result is the next row's start, which RowOf places in that next
    // row.
    return std::min(RowStart(row) + at, RowEnd(row));
}

qsizetype TextView::positionAt(QPoint point) const
{
    EnsureLayout();
    // Integer division rounds toward zero, so a point just above the text would count as the first
    // visible row. The explicit -1 makes it the row before, and the clamp keeps the result within
    // the text.
    const int offset = point.y() < kMargin ? -1 : (point.y() - kMargin) / lineHeight_;
    const int row = std::clamp(firstVisibleRow() + offset, 0, rowCount() - 1);
    return PositionAtX(row, point.x());
}

int TextView::rowCount() const
{
    EnsureLayout();
    return static_cast<int>(std::min<std::size_t>(rows_.RowCount(), INT_MAX));
}

qreal TextView::wrapWidth() const
{
    EnsureLayout();
    return rows_.Width();
}

int TextView::firstVisibleRow() const { return verticalScrollBar()->value(); }

int TextView::visibleRowCount() const
{
    // The box's height is read afresh below, so only lineHeight_ is needed from the layout.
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
    return {static_cast<int>(CaretX(cursor_)), RowY(RowOf(cursor_)), 1, lineHeight_};
}

QRect TextView::positionRect(qsizetype position) const
{
    EnsureLayout();
    position = std::clamp<qsizetype>(position, 0, text_.size());
    const int row = RowOf(position);
    // A row well off screen is refused before RowLayout would have to lay it out.
    if (row < firstVisibleRow() - 1 || row > firstVisibleRow() + visibleRowCount() + 1)
        return {};
    const int y = RowY(row);
    const qsizetype length = std::min(NextCluster(position), RowEnd(row)) - position;
    // The cluster's glyphs where the text engine put them, in visual order.
    qreal left = 0;
    // A right edge below the left one means no glyph yet. The first glyph sets the left edge and
    // later ones widen the span: glyphs at 10 to 18 and 18 to 25 give 10 to 25.
    qreal right = -1;
    const QTextLine line = RowLayout(row).lineAt(0);
    if (line.isValid() && length > 0) {
        for (const QGlyphRun& run :
             line.glyphRuns(static_cast<int>(position - RowStart(row)), static_cast<int>(length))) {
            const QList<QPointF> places = run.positions();
            const QList<QPointF> advances =
                run.rawFont().advancesForGlyphIndexes(run.glyphIndexes());
            for (qsizetype i = 0; i < places.size() && i < advances.size(); ++i) {
                const qreal from = places[i].x();
                const qreal to = from + advances[i].x();
                left = right < left ? from : std::min(left, from);
                right = std::max(right, to);
            }
        }
    }
    // Without glyphs, as at a line feed or the text's end, the caret's place stands in, one pixel
    // wide. Glyph places are relative to the row's text, so otherwise RowX is added.
    if (right < left) {
        left = CaretX(position);
        right = left + 1;
    } else {
        left += RowX(row);
        right += RowX(row);
    }
    return QRectF(QPointF(left, y), QPointF(right, y + lineHeight_)).toAlignedRect();
}

QString TextView::selectedText() const
{
    const qsizetype from = std::min(cursor_, anchor_);
    return text_.mid(from, std::max(cursor_, anchor_) - from);
}

// --- painting ------------------------------------------------------------------------------

void TextView::paintEvent(QPaintEvent* event)
{
    EnsureLayout();
    QPainter painter(viewport());
    painter.setFont(font());
    const qsizetype selStart = std::min(cursor_, anchor_);
    const qsizetype selEnd = std::max(cursor_, anchor_);
    const int top = firstVisibleRow();
    const QRect area = event->rect();
    // Only rows that the exposed area touches are drawn; the one added to `last` takes in a row
    // cut off at the bottom edge.
    const int first = top + std::max(0, (area.top() - kMargin) / lineHeight_);
    const int last = top + (area.bottom() - kMargin) / lineHeight_ + 1;
    for (int row = first; row < rowCount() && row <= last; ++row)
        DrawRow(painter, row, selStart, selEnd);

    if (hasFocus() && caretShown_ && !readOnly_) {
        const QRect caret = cursorRect();
        painter.fillRect(caret.adjusted(0, 0, 1, 0), palette().color(QPalette::Text));
        // The text being composed is not part of text_, so it is painted over the row on a
        // background of its own, without moving what follows.
        if (!preedit_.isEmpty()) {
            const QRect box(caret.topLeft(),
                            QSize(QFontMetrics(font()).horizontalAdvance(preedit_), lineHeight_));
            painter.fillRect(box, palette().color(QPalette::Base));
            painter.setPen(palette().color(QPalette::Text));
            painter.drawText(box.x(), box.y() + ascent_, preedit_);
            painter.drawLine(box.bottomLeft(), box.bottomRight());
        }
    }
    if (hasFocus())
        DrawFocusFrame(painter);
}

void TextView::DrawRow(QPainter& painter, int row, qsizetype selStart, qsizetype selEnd) const
{
    const QTextLayout& layout = RowLayout(row);
    const QTextLine line = layout.lineAt(0);
    const qsizetype start = RowStart(row);
    const qsizetype end = RowEnd(row);
    const int y = RowY(row);
    const qreal x = RowX(row);
    QList<QTextLayout::FormatRange> selections;
    // Ranges are cut to the row and made relative to its start: in a row of [100, 140), a
    // selection of [90, 120) becomes start 0, length 20.
    const auto clip = [&](qsizetype from, qsizetype to, const QTextCharFormat& format) {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(std::max(from, start) - start);
        range.length = static_cast<int>(std::min(to, end) - start) - range.start;
        range.format = format;
        selections.append(range);
    };
    // The highlights that reach into the row, from the first that starts late enough to.
    auto it = std::lower_bound(highlights_.begin(), highlights_.end(), start - longestHighlight_,
                               [](const Highlight& h, qsizetype at) { return h.start < at; });
    // With a row starting at 100 and a longest length of 20, the search begins at 80. A highlight
    // at 85 of length 20 reaches in and is drawn; one at 82 of length 3 ends too early and is
    // skipped.
    for (; it != highlights_.end() && it->start < end; ++it) {
        if (it->start + it->length > start)
            clip(it->start, it->start + it->length, it->format);
    }
    // Added after the highlights, so that the selection is drawn over them.
    if (selStart < end && selEnd > start) {
        QTextCharFormat selected;
        selected.setBackground(palette().brush(QPalette::Highlight));
        selected.setForeground(palette().brush(QPalette::HighlightedText));
        clip(selStart, selEnd, selected);
    }
    painter.setPen(palette().color(QPalette::Text));
    // Rows share one baseline height, whatever taller font a fallback glyph comes from.
    const qreal lineAscent = line.isValid() ? line.ascent() : ascent_;
    // With a font ascent of 12 and a line ascent of 15 from a taller glyph, the line is drawn 3
    // pixels higher, which keeps its baseline at y + 12.
    layout.draw(&painter, QPointF(x, y + ascent_ - lineAscent), selections);
    // A selected line end shows as one selected space after the row's text.
    if (end < text_.size() && text_.at(end) == u'\n' && end >= selStart && end < selEnd) {
        const qreal space = QFontMetricsF(font()).horizontalAdvance(u' ');
        const qreal width = line.isValid() ? line.naturalTextWidth() : 0;
        // The line end lies to the left of a right-to-left row's text and to the right of any
        // other.
        const qreal at = rows_.RightToLeft(static_cast<std::size_t>(row)) ? x - space : x + width;
        painter.fillRect(QRectF(at, y, space, lineHeight_), palette().brush(QPalette::Highlight));
    }
}

void TextView::DrawFocusFrame(QPainter& painter) const
{
    // Two pixels of the highlight colour inside the frame, in the margin the text leaves.
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1));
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
            // Accepting the override makes Qt send the key to this box as an ordinary key press
            // instead of triggering a window shortcut on the same keys.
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
        // The row model measures with the old font until it is given a new measure and tab stop.
        // SetFont also drops its rows, so the next Relayout wraps again even at an unchanged
        // width.
        rows_.SetFont(MeasureIn(font()), TabStopIn(font()));
        ForgetLayout();
        viewport()->update();
    }
}

// Row positions are worked out from the scroll bar's value at each paint, so a repaint is all that
// scrolling takes.
void TextView::scrollContentsBy(int, int) { viewport()->update(); }

}  // namespace viewer
