/*
 * Presents a TextView to assistive tools through Qt's accessibility interfaces. The factory at the
 * end makes the object for a matching widget, and Qt then asks it for its text and editing sides.
 * The object keeps no copy of the text or the caret: calls read the view as it is at that moment,
 * with offsets counted in UTF-16 units of the whole text. Queries for a unit at, before or after
 * an offset go through Around, which finds the unit's bounds, and then through text, which cuts it
 * out. Selection and editing commands are handed to the view, which clamps their offsets.
 */
#include "TextViewAccessible.h"

#include <algorithm>

#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include "TextView.h"

namespace viewer {

namespace {

// Words are looked for this far around an offset at most: a line may be megabytes long.
constexpr qsizetype kWordWindow = 4096;

class TextViewAccessible final : public QAccessibleWidget,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface {
public:
    // The role is EditableText even for a read-only view; state() is what tells the two apart.
    explicit TextViewAccessible(TextView* view) : QAccessibleWidget(view, QAccessible::EditableText)
    {}

    TextView* View() const { return static_cast<TextView*>(widget()); }

    // The result is a void pointer, so each cast must first pick the right base: with several
    // bases, their addresses inside the object differ. The editing side is refused while the view
    // is read-only.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface && !View()->isReadOnly())
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiLine = true;
        state.editable = !View()->isReadOnly();
        state.readOnly = View()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        // The value is the text, as for Qt's own text edits; a screen reader reads it whole.
        if (t == QAccessible::Value)
            return View()->toPlainText();
        return QAccessibleWidget::text(t);
    }

    // --- QAccessibleTextInterface ------------------------------------------------------------

    void selection(int index, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (index != 0 || !View()->hasSelection())
            return;
        *startOffset = int(std::min(View()->cursorPosition(), View()->anchorPosition()));
        *endOffset = int(std::max(View()->cursorPosition(), View()->anchorPosition()));
    }
    int selectionCount() const override { return View()->hasSelection() ? 1 : 0; }
    // The view has a single selection, so adding one replaces whatever was selected.
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int index) override
    {
        if (index == 0)
            View()->setCursorPosition(View()->cursorPosition());
    }
    // The start becomes the anchor and the end becomes the caret.
    void setSelection(int index, int startOffset, int endOffset) override
    {
        if (index == 0)
            View()->setSelection(startOffset, endOffset);
    }
    int cursorPosition() const override { return int(View()->cursorPosition()); }
    void setCursorPosition(int position) override { View()->setCursorPosition(position); }

    // A negative end means the end of the text, and an end before the start gives an empty string.
    // With 10 units of text, (8, 50) gives the last two and (6, 3) gives nothing.
    QString text(int startOffset, int endOffset) const override
    {
        const QString& all = View()->toPlainText();
        const qsizetype from = std::clamp<qsizetype>(startOffset, 0, all.size());
        const qsizetype to =
            endOffset < 0 ? all.size() : std::clamp<qsizetype>(endOffset, from, all.size());
        return all.mid(from, to - from);
    }
    int characterCount() const override { return int(View()->toPlainText().size()); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override
    {
        const auto [from, to] = Around(std::clamp(offset, 0, characterCount()), type);
        *startOffset = int(from);
        *endOffset = int(to);
        return text(*startOffset, *endOffset);
    }
    // Finds the unit at the offset, then the one holding the position just before its start. When
    // there is nothing before, both offsets are -1. The end is capped at the start of the current
    // unit so that the two cannot overlap.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override
    {
        const auto [from, to] = Around(std::clamp(offset, 0, characterCount()), type);
        if (from == 0) {
            *startOffset = *endOffset = -1;
            return {};
        }
        const auto [before, end] = Around(from - 1, type);
        *startOffset = int(before);
        *endOffset = int(std::min(end, from));
        return text(*startOffset, *endOffset);
    }
    // The current unit's end is where the next one starts; a unit that reaches the end of the text
    // has none after it.
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override
    {
        const auto [from, to] = Around(std::clamp(offset, 0, characterCount()), type);
        if (to >= characterCount()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        const auto [after, end] = Around(to, type);
        *startOffset = int(after);
        *endOffset = int(end);
        return text(*startOffset, *endOffset);
    }

    // The view gives the rectangle in viewport coordinates, while accessibility wants it on the
    // screen. An empty rectangle stays empty instead of becoming a point on screen.
    QRect characterRect(int offset) const override
    {
        const QRect rect = View()->positionRect(offset);
        if (rect.isEmpty())
            return {};
        return QRect(View()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint at = View()->viewport()->mapFromGlobal(point);
        if (!View()->viewport()->rect().contains(at))
            return -1;
        return int(View()->positionAt(at));
    }
    // Scrolling is done by selecting the range, which puts the caret at endIndex and brings its
    // row into view. The selection and the caret therefore change too.
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        View()->setSelection(startIndex, endIndex);
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

    // --- QAccessibleEditableTextInterface ----------------------------------------------------

    void deleteText(int startOffset, int endOffset) override
    {
        View()->replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString& text) override
    {
        View()->replaceText(offset, offset, text);
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        View()->replaceText(startOffset, endOffset, text);
    }

private:
    // The unit of `type` that holds the offset, as [from, to).
    std::pair<qsizetype, qsizetype> Around(qsizetype offset,
                                           QAccessible::TextBoundaryType type) const
    {
        const TextRows& rows = View()->rows();
        const QString& all = View()->toPlainText();
        const auto n = all.size();
        switch (type) {
        case QAccessible::CharBoundary: {
            // One cluster on and one back leads to the start of the cluster holding the offset,
            // even from its middle.
            const auto start = static_cast<qsizetype>(
                rows.PreviousCluster(rows.NextCluster(static_cast<std::size_t>(offset))));
            const qsizetype from = offset == n ? start : std::min(start, offset);
            return {from, static_cast<qsizetype>(rows.NextCluster(static_cast<std::size_t>(from)))};
        }
        // A line here is a row as the view wraps it; the stretch between line feeds is the
        // paragraph below.
        case QAccessible::LineBoundary: {
            const std::size_t row = rows.RowOf(static_cast<std::size_t>(offset));
            const auto end = static_cast<qsizetype>(rows.RowEnd(row));
            // A row's unit takes the line feed that ends it.
            return {static_cast<qsizetype>(rows.RowStart(row)),
                    end < n && all.at(end) == u'\n' ? end + 1 : end};
        }
        case QAccessible::WordBoundary:
        case QAccessible::SentenceBoundary:
            return Segment(offset, type == QAccessible::WordBoundary
                                       ? QTextBoundaryFinder::Word
                                       : QTextBoundaryFinder::Sentence);
        case QAccessible::ParagraphBoundary: {
            // Offset 0 is apart because lastIndexOf takes -1 as the last character and would
            // search from the wrong end. In "ab\ncd", offset 4 gives [3, 5), and offset 2, on the
            // line feed itself, gives [0, 3).
            const qsizetype start = offset == 0 ? 0 : all.lastIndexOf(u'\n', offset - 1) + 1;
            const qsizetype end = all.indexOf(u'\n', offset);
            return {start, end < 0 ? n : end + 1};
        }
        case QAccessible::NoBoundary:
        default:
            return {0, n};
        }
    }

    // The word or sentence holding the offset, found in its line near it.
    std::pair<qsizetype, qsizetype> Segment(qsizetype offset,
                                            QTextBoundaryFinder::BoundaryType type) const
    {
        const QString& all = View()->toPlainText();
        const qsizetype lineStart = offset == 0 ? 0 : all.lastIndexOf(u'\n', offset - 1) + 1;
        qsizetype lineEnd = all.indexOf(u'\n', offset);
        lineEnd = lineEnd < 0 ? all.size() : lineEnd + 1;
        // The search stays within the line and within kWordWindow on each side, so a longer word
        // is cut at the window's edge. Finder positions count from the window's start, hence the
        // shifts by from.
        const qsizetype from = std::max(lineStart, offset - kWordWindow);
        const qsizetype to = std::min(lineEnd, offset + kWordWindow);
        const QStringView window = QStringView(all).mid(from, to - from);
        QTextBoundaryFinder finder(type, window);
        finder.setPosition(offset - from);
        // An offset on a boundary begins its own unit; otherwise the unit starts at the boundary
        // before. For words in "one two", offset 5 gives [4, 7), and offset 3 gives the space, [3,
        // 4).
        qsizetype start = finder.isAtBoundary() ? offset - from : finder.toPreviousBoundary();
        if (start < 0)
            start = 0;
        finder.setPosition(start);
        qsizetype end = finder.toNextBoundary();
        // There is no next boundary when the start is already the window's end, as at the end of
        // the text; the unit is then empty.
        if (end < 0)
            end = window.size();
        return {from + start, from + end};
    }
};

}  // namespace

// Qt tries the object's class name and then those of its base classes, so a null result lets the
// search go on. The name check is what makes the cast to TextView valid. Qt's accessibility cache
// takes over the returned object.
QAccessibleInterface* TextViewAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("viewer::TextView") && object != nullptr &&
        object->isWidgetType())
        return new TextViewAccessible(static_cast<TextView*>(object));
    return nullptr;
}

}  // namespace viewer
