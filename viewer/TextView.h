// A multi-line text box for texts of any size: a header of five lines, a body of a million
// lines, one line of many megabytes. Only the rows on screen are drawn, on a grid of fixed-pitch
// cells (TextWrap.h); the layout kept is one start offset per wrapped row, made in one linear
// pass when the text or the width changes. The text can be scrolled by keyboard, wheel and
// scroll bar, selected, copied and edited (edits stay in the box), like the platform's
// multi-line edit control it stands in for.
#pragma once

#include <vector>

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>

class QMenu;

namespace viewer {

class TextView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;

    void setPlainText(const QString& text);
    QString toPlainText() const { return text_; }

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);

    // The caret and the selection, as offsets into toPlainText(); the selection runs between
    // the anchor and the caret.
    qsizetype cursorPosition() const { return cursor_; }
    qsizetype anchorPosition() const { return anchor_; }
    void setCursorPosition(qsizetype position, bool keepAnchor = false);
    bool hasSelection() const { return cursor_ != anchor_; }
    QString selectedText() const;

    // The rows as laid out at the current width.
    int rowCount() const;
    int columns() const;
    int firstVisibleRow() const;
    // Rows wholly inside the box.
    int visibleRowCount() const;
    QString rowText(int row) const;
    // Where the caret is drawn, in viewport coordinates.
    QRect cursorRect() const;

    bool isUndoAvailable() const { return !undo_.empty(); }
    bool isRedoAvailable() const { return !redo_.empty(); }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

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
    void LayoutAll(int columns) const;
    void UpdateScrollRange() const;
    void RelayoutSpan(qsizetype from, qsizetype oldEnd, qsizetype newEnd);

    qsizetype RowStart(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    qsizetype RowEnd(int row) const;
    int RowOf(qsizetype position) const;
    int CellOf(qsizetype position) const;
    qsizetype PositionAtCell(int row, qreal cell) const;
    qsizetype PositionAt(QPoint point) const;
    void DrawRow(QPainter& painter, int row, int y, qsizetype selStart, qsizetype selEnd) const;

    void MoveCursor(qsizetype position, bool keepAnchor);
    void MoveRows(int rows, bool keepAnchor);
    void EnsureCursorVisible();
    void ScrollToRow(int row);
    qsizetype NextCluster(qsizetype position) const;
    qsizetype PreviousCluster(qsizetype position) const;
    qsizetype WordStart(qsizetype position) const;
    qsizetype WordEnd(qsizetype position) const;

    void Replace(qsizetype from, qsizetype to, const QString& text, bool mergeTyping = false);
    void Apply(const Edit& edit, bool reverse);
    void InsertTyped(const QString& text);
    void DeleteSelection();
    void RestartBlink();
    void ExportSelection();
    QMenu* NewContextMenu();

    QString text_;
    bool readOnly_ = false;
    qsizetype cursor_ = 0;
    qsizetype anchor_ = 0;
    // The cell the caret keeps while it moves up and down, or -1 to take it from the caret.
    int preferredCell_ = -1;
    QString preedit_;

    std::vector<Edit> undo_;
    std::vector<Edit> redo_;
    bool typing_ = false;  // the last edit was typed text, which the next typed text may join

    // Layout, made on demand: one start offset per row.
    mutable std::vector<qsizetype> rows_;
    mutable int columns_ = 0;
    mutable bool layoutValid_ = false;
    mutable QSize layoutArea_;
    mutable qreal cellWidth_ = 1;
    mutable int lineHeight_ = 1;
    mutable int ascent_ = 0;

    QBasicTimer blink_;
    bool caretShown_ = false;
    QBasicTimer autoScroll_;
    int autoScrollStep_ = 0;
    bool selecting_ = false;
};

}  // namespace viewer
