// A multi-line text box for texts of any size: a header of five lines, a body of a million
// lines, one line of many megabytes. The rows come from the row model (TextRows.h), made in
// one linear pass; only the rows on screen are laid out by Qt's text engine, one QTextLayout a
// row, so right-to-left runs are drawn, selected, hit-tested and stepped through in visual
// order and each grapheme cluster is one unit. The text can be scrolled by keyboard, wheel and
// scroll bar, selected, copied and edited (edits stay in the box), like the platform's
// multi-line edit control it stands in for, and read by screen readers (TextViewAccessible.h).
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <QTextCharFormat>

#include "TextRows.h"

class QAccessibleEvent;
class QMenu;
class QTextLayout;

namespace viewer {

class TextView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;

    void setPlainText(const QString& text);
    const QString& toPlainText() const { return text_; }

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);

    // The caret and the selection, as offsets into toPlainText(); the selection runs between
    // the anchor and the caret.
    qsizetype cursorPosition() const { return cursor_; }
    qsizetype anchorPosition() const { return anchor_; }
    void setCursorPosition(qsizetype position, bool keepAnchor = false);
    // Selects text[anchor, cursor) (either way round) and scrolls the caret into view.
    void setSelection(qsizetype anchor, qsizetype cursor);
    bool hasSelection() const { return cursor_ != anchor_; }
    QString selectedText() const;

    // The rows as laid out at the current width.
    int rowCount() const;
    // The width the rows wrap at, in pixels.
    qreal wrapWidth() const;
    int firstVisibleRow() const;
    // Rows wholly inside the box.
    int visibleRowCount() const;
    QString rowText(int row) const;
    // The height that shows every row of the text in a box `width` pixels wide (frame
    // included), no more than `limit` pixels.
    int heightForAllRows(int width, int limit) const;

    // Where the caret is drawn, in viewport coordinates.
    QRect cursorRect() const;
    // The cluster at `position` (or the caret's place at the text's end), in viewport
    // coordinates; empty when its row is not laid out on screen.
    QRect positionRect(qsizetype position) const;
    // The caret position nearest to `point` of the viewport.
    qsizetype positionAt(QPoint point) const;

    // Called with the box's context menu before it shows, to add the window's own commands.
    std::function<void(QMenu* menu)> contextMenuExtension;

    bool isUndoAvailable() const { return !undo_.empty(); }
    bool isRedoAvailable() const { return !redo_.empty(); }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // Text drawn in a format of its own (found text, links), on top of the palette's; kept
    // until the next setPlainText or setHighlights. The selection is drawn over them.
    struct Highlight {
        qsizetype start;
        qsizetype length;
        QTextCharFormat format;
    };
    void setHighlights(std::vector<Highlight> highlights);
    const std::vector<Highlight>& highlights() const { return highlights_; }

    // The editing commands as the accessibility interface reaches them.
    void replaceText(qsizetype from, qsizetype to, const QString& text);
    // The row model, for the accessibility interface's boundaries.
    const TextRows& rows() const;
    // Every accessibility event of the text boxes also goes to `observer` (null for none):
    // offscreen, where no screen reader listens, tests watch them there.
    using AccessibilityObserver = void (*)(QAccessibleEvent* event);
    static void setAccessibilityObserver(AccessibilityObserver observer);

signals:
    void cursorPositionChanged();
    void selectionChanged();

public slots:
    void selectAll();
    void copy();
    void cut();
    void paste();
    void undo();
    void redo();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Edit {
        qsizetype position;
        QString removed;
        QString inserted;
        qsizetype cursorBefore;
        qsizetype anchorBefore;
    };

    void EnsureLayout() const;
    void Relayout() const;
    void ForgetLayout();
    void UpdateScrollRange() const;
    std::u16string_view View() const;

    qsizetype RowStart(int row) const;
    qsizetype RowEnd(int row) const;
    int RowOf(qsizetype position) const;
    // The row laid out by the text engine, kept while the text, font and width stay.
    const QTextLayout& RowLayout(int row) const;
    // Where the row's text starts, in viewport x, and its top in viewport y.
    qreal RowX(int row) const;
    int RowY(int row) const;
    qreal CaretX(qsizetype position) const;
    qsizetype PositionAtX(int row, qreal x) const;
    void DrawRow(QPainter& painter, int row, qsizetype selStart, qsizetype selEnd) const;
    void DrawFocusFrame(QPainter& painter) const;

    void Announce(QAccessibleEvent& event) const;
    bool IsClusterStart(int row, qsizetype position) const;
    void SetCaret(qsizetype cursor, qsizetype anchor);
    void MoveCursor(qsizetype position, bool keepAnchor);
    // A caret and anchor the user chose: the caret shown and blinking, a column forgotten.
    void PlaceCaret(qsizetype cursor, qsizetype anchor);
    void MoveVisually(bool right, bool keepAnchor);
    void MoveRows(int rows, bool keepAnchor);
    void EnsureCursorVisible();
    void ScrollToRow(int row);
    qsizetype NextCluster(qsizetype position) const;
    qsizetype PreviousCluster(qsizetype position) const;
    static bool IsWordChar(QChar c);
    qsizetype WordStart(qsizetype position) const;
    qsizetype WordEnd(qsizetype position) const;

    void Replace(qsizetype from, qsizetype to, const QString& text, bool mergeTyping = false);
    void Apply(const Edit& edit, bool reverse);
    void InsertTyped(const QString& text);
    void DeleteSelection();
    void RestartBlink();
    void ExportSelection();
    void ShowContextMenu(QPoint globalPos);
    QMenu* NewContextMenu();

    QString text_;
    bool readOnly_ = false;
    qsizetype cursor_ = 0;
    qsizetype anchor_ = 0;
    // The x the caret keeps while it moves up and down, or < 0 to take it from the caret.
    qreal preferredX_ = -1;
    QString preedit_;
    // Sorted by start.
    std::vector<Highlight> highlights_;
    qsizetype longestHighlight_ = 0;

    std::vector<Edit> undo_;
    std::vector<Edit> redo_;
    bool typing_ = false;  // the last edit was typed text, which the next typed text may join

    // Layout, made on demand.
    mutable TextRows rows_;
    mutable bool layoutValid_ = false;
    mutable QSize layoutArea_;
    mutable int lineHeight_ = 1;
    mutable int ascent_ = 0;
    mutable std::unordered_map<qsizetype, std::unique_ptr<QTextLayout>> rowLayouts_;

    QBasicTimer blink_;
    bool caretShown_ = false;
    QBasicTimer autoScroll_;
    int autoScrollStep_ = 0;
    bool selecting_ = false;
};

}  // namespace viewer
