// The text boxes' own view, offscreen: scrolling, selection and editing, right-to-left text
// and emoji through the text engine, the focus frame, the context menu and accessibility.
#include <string>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "TextView.h"
#include "TextViewHarness.h"

using viewer::TextView;

namespace {

// `count` lines joined without a break at the end, since a final break would add an empty row.
// Each is short enough for one row, so row n reads "line n", from 0 to count - 1.
QString Lines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    return lines.join(u'\n');
}

}  // namespace

class TextViewTest : public QObject {
    Q_OBJECT

private slots:
    void logicalLinesAndEmptyLines();
    void scrollKeys();
    void wheelScrolls();
    void everyRowOfOneLongLine();
    void rewrapsOnResize();
    void selectAndCopy();
    void mouseSelection();
    void editing();
    void editsKeepTheLayoutTrue_data();
    void editsKeepTheLayoutTrue();
    void readOnly();
    void paintsSelection();
    void rightToLeftWordSelectedInVisualOrder();
    void clusterIsOneStep();
    void rightArrowGoesRightThroughBidiText();
    void highlights();
};

void TextViewTest::logicalLinesAndEmptyLines()
{
    // Three breaks make four rows: a break at the very end opens an empty last row.
    View v(QStringLiteral("one\n\nthree\n"));
    QCOMPARE(v.Rows(), (QStringList{"one", "", "three", ""}));
    // The braces matter: with `QString()` this line would declare a function.
    View empty(QString{});
    QCOMPARE(empty.Rows(), QStringList{QString()});
    QVERIFY(!empty.view.verticalScrollBar()->isVisible());
}

void TextViewTest::scrollKeys()
{
    View v(Lines(1000));
    TextView& t = v.view;
    const int page = t.visibleRowCount();
    QVERIFY(page > 3);
    QVERIFY(t.verticalScrollBar()->isVisible());
    QCOMPARE(t.firstVisibleRow(), 0);

    QTest::keyClick(&t, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(v.LastRowInView());
    QCOMPARE(t.firstVisibleRow(), 1000 - page);
    QCOMPARE(t.cursorPosition(), t.toPlainText().size());

    QTest::keyClick(&t, Qt::Key_PageUp);
    QCOMPARE(t.firstVisibleRow(), 1000 - 2 * page);
    QTest::keyClick(&t, Qt::Key_PageDown);
    QCOMPARE(t.firstVisibleRow(), 1000 - page);

    QTest::keyClick(&t, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(t.firstVisibleRow(), 0);
    QCOMPARE(t.cursorPosition(), 0);
    // The arrows move the caret a row; the view follows it once it leaves the box.
    for (int i = 0; i < page; ++i)
        QTest::keyClick(&t, Qt::Key_Down);
    QCOMPARE(t.firstVisibleRow(), 1);
    QCOMPARE(t.cursorPosition(), t.toPlainText().indexOf(QStringLiteral("line %1").arg(page)));
    QTest::keyClick(&t, Qt::Key_Up);
    QTest::keyClick(&t, Qt::Key_Right);
    QCOMPARE(t.cursorPosition(),
             t.toPlainText().indexOf(QStringLiteral("line %1").arg(page - 1)) + 1);
}

void TextViewTest::wheelScrolls()
{
    View v(Lines(1000));
    const QPoint at(50, 50);
    QWheelEvent wheel(at, v.view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v.view.viewport(), &wheel);
    QCOMPARE(v.view.firstVisibleRow(), QApplication::wheelScrollLines());
}

void TextViewTest::everyRowOfOneLongLine()
{
    // One line of a million characters without a space: each row is a slice of it, and the
    // last one can be scrolled to.
    QString line;
    line.reserve(1000000);
    for (int i = 0; i < 1000000; ++i)
        line.append(QChar(u'a' + i % 26));
    View v(line);
    TextView& t = v.view;
    // As many letters a row as the width holds, in the fixed-pitch font.
    const auto columns = static_cast<int>(t.rowText(0).size());
    const qreal advance = QFontMetricsF(t.font()).horizontalAdvance(u'm');
    QVERIFY(columns * advance <= t.wrapWidth());
    QVERIFY((columns + 1) * advance > t.wrapWidth());
    QCOMPARE(t.rowCount(), (1000000 + columns - 1) / columns);
    QCOMPARE(t.rowText(0), line.left(columns));
    QTest::keyClick(&t, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(v.LastRowInView());
    QCOMPARE(t.rowText(t.rowCount() - 1), line.mid((t.rowCount() - 1) * columns));
    QCOMPARE(t.verticalScrollBar()->maximum(), t.rowCount() - t.visibleRowCount());
}

void TextViewTest::rewrapsOnResize()
{
    const QString text = QStringLiteral("word ").repeated(200);
    View v(text, QSize(300, 200));
    const int narrow = v.view.rowCount();
    // Keep the place: the text at the top stays in view.
    v.view.verticalScrollBar()->setValue(10);
    // Taken before the resize, as row 10 holds other text afterwards. The new top row must contain
    // all of it.
    const QString top = v.view.rowText(10).trimmed();
    v.view.resize(600, 200);
    QVERIFY(v.view.rowCount() < narrow);
    QVERIFY(v.view.rowText(v.view.firstVisibleRow()).contains(top));
    // The text has no line breaks and wrapping keeps the spaces, so the rows joined with nothing
    // between them give it back exactly.
    QCOMPARE(v.Rows().join(QString()), text);
    // Without the bar the text is wider than with it; a text that fits has no bar.
    View small(QStringLiteral("two\nlines"));
    QVERIFY(!small.view.verticalScrollBar()->isVisible());
}

void TextViewTest::selectAndCopy()
{
    View v(QStringLiteral("alpha beta\ngamma"));
    TextView& t = v.view;
    QTest::keyClick(&t, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&t, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(t.selectedText(), QStringLiteral("al"));
    QTest::keyClick(&t, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("al"));
    QTest::keyClick(&t, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(t.selectedText(), t.toPlainText());
    QTest::keyClick(&t, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("alpha beta\ngamma"));
    // Shift+Down takes the rest of the row and the start of the next.
    t.setCursorPosition(6);
    QTest::keyClick(&t, Qt::Key_Down, Qt::ShiftModifier);
    // The caret starts at column 6, but "gamma" has only five letters, so Down stops at the end of
    // that row and the selection runs to the end of the text.
    QCOMPARE(t.selectedText(), QStringLiteral("beta\ngamma"));
}

void TextViewTest::mouseSelection()
{
    View v(QStringLiteral("alpha beta gamma\nsecond line"));
    TextView& t = v.view;
    // Double-click selects a word.
    const QRect first = t.cursorRect();  // the caret stands at the start
    // Averaged over 64 letters, so that rounding of a single advance does not add up over several
    // cells.
    const qreal cell = QFontMetricsF(t.font()).horizontalAdvance(QString(64, u'M')) / 64;
    // "beta" fills cells 6 to 9; 7.5 is the middle of its "e", well away from the word's edges.
    const QPoint inBeta(first.x() + qRound(cell * 7.5), first.center().y());
    QTest::mouseDClick(t.viewport(), Qt::LeftButton, {}, inBeta);
    QCOMPARE(t.selectedText(), QStringLiteral("beta"));
    // A drag from the start to the second row.
    QTest::mousePress(t.viewport(), Qt::LeftButton, {}, QPoint(first.x(), first.center().y()));
    // One row down, and just right of the boundary after the six letters of "second", so the
    // nearest caret position is 6.
    const QPoint end(first.x() + qRound(cell * 6.2), first.center().y() + first.height());
    // Built by hand because a drag is a move with the left button held: no button changes, but the
    // held buttons include the left one.
    QMouseEvent move(QEvent::MouseMove, end, t.viewport()->mapToGlobal(end), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.viewport(), &move);
    QTest::mouseRelease(t.viewport(), Qt::LeftButton, {}, end);
    QCOMPARE(t.selectedText(), QStringLiteral("alpha beta gamma\nsecond"));
}

void TextViewTest::editing()
{
    View v(QStringLiteral("Memo"));
    TextView& t = v.view;
    // The caret stands at the start of a new text, so it has to be moved before typing can append.
    QTest::keyClick(&t, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&t, QStringLiteral(" text"));
    QCOMPARE(t.toPlainText(), QStringLiteral("Memo text"));
    QTest::keyClick(&t, Qt::Key_Return);
    QTest::keyClicks(&t, QStringLiteral("more"));
    QCOMPARE(t.toPlainText(), QStringLiteral("Memo text\nmore"));
    QCOMPARE(t.rowCount(), 2);
    // This makes the fourth undo step, after " text", the Return and "more". The four undos below
    // take them back in reverse order.
    QTest::keyClick(&t, Qt::Key_Backspace);
    QCOMPARE(t.toPlainText(), QStringLiteral("Memo text\nmor"));
    // Undo takes back one step at a time, typed words whole; redo brings them back.
    QTest::keyClick(&t, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(t.toPlainText(), QStringLiteral("Memo text\nmore"));
    QTest::keyClick(&t, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(t.toPlainText(), QStringLiteral("Memo text\n"));
    QTest::keyClick(&t, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(t.toPlainText(), QStringLiteral("Memo text"));
    QTest::keyClick(&t, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(t.toPlainText(), QStringLiteral("Memo"));
    // Setting the text is not itself a step, so nothing is left to undo at "Memo".
    QVERIFY(!t.isUndoAvailable());
    QTest::keyClick(&t, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(t.toPlainText(), QStringLiteral("Memo text"));
    // Typing over a selection replaces it; cut and paste move text.
    QTest::keyClick(&t, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&t, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(t.toPlainText(), QString());
    QTest::keyClicks(&t, QStringLiteral("new "));
    // The clipboard still holds "Memo text" from the cut, and the caret stands after "new ".
    QTest::keyClick(&t, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(t.toPlainText(), QStringLiteral("new Memo text"));
    // A new text forgets the old one's edits.
    t.setPlainText(QStringLiteral("fresh"));
    QVERIFY(!t.isUndoAvailable());
}

void TextViewTest::editsKeepTheLayoutTrue_data()
{
    // After an edit, the rows are those a fresh layout of the new text gives.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("inserted");
    const QString words = QStringLiteral("lorem ipsum dolor sit amet ").repeated(40);
    const QString lines = words + u'\n' + words + u'\n' + QStringLiteral("tail");
    QTest::newRow("insert in a wrapped line") << lines << 100 << 100 << QStringLiteral("XYZ");
    QTest::newRow("insert a line break") << lines << 300 << 300 << QStringLiteral("\n\n");
    QTest::newRow("join two lines") << lines << words.size() - 3 << words.size() + 3 << QString();
    QTest::newRow("delete across lines") << lines << 50 << lines.size() - 2 << QString();
    QTest::newRow("replace at the end")
        << lines << lines.size() - 4 << lines.size() << QStringLiteral("end\n");
    QTest::newRow("insert at the start") << lines << 0 << 0 << QStringLiteral("start ");
}

void TextViewTest::editsKeepTheLayoutTrue()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, inserted);
    View v(text);
    v.view.setCursorPosition(from);
    v.view.setCursorPosition(to, true);
    if (inserted.isEmpty())
        QTest::keyClick(&v.view, Qt::Key_Delete);
    else
        QApplication::clipboard()->setText(inserted),
            QTest::keyClick(&v.view, Qt::Key_V, Qt::ControlModifier);
    QString expected = text;
    expected.replace(from, to - from, inserted);
    QCOMPARE(v.view.toPlainText(), expected);
    View fresh(expected);
    QCOMPARE(v.Rows(), fresh.Rows());
    QCOMPARE(v.view.verticalScrollBar()->maximum(), fresh.view.verticalScrollBar()->maximum());
}

void TextViewTest::readOnly()
{
    View v(QStringLiteral("fixed"));
    v.view.setReadOnly(true);
    QTest::keyClicks(&v.view, QStringLiteral("typed"));
    QTest::keyClick(&v.view, Qt::Key_Backspace);
    QCOMPARE(v.view.toPlainText(), QStringLiteral("fixed"));
    // Selecting and copying still work.
    QTest::keyClick(&v.view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(v.view.selectedText(), QStringLiteral("fixed"));
}

void TextViewTest::paintsSelection()
{
    View v(QStringLiteral("some text to paint"));
    const QColor highlight = v.view.palette().color(QPalette::Highlight);
    const auto count = [&](const QImage& image, const QColor& color) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == color;
        return n;
    };
    v.view.clearFocus();  // the focus frame is of the highlight colour too
    const QImage plain = v.view.viewport()->grab().toImage();
    QVERIFY(count(plain, v.view.palette().color(QPalette::Base)) < plain.width() * plain.height());
    QCOMPARE(count(plain, highlight), 0);
    v.view.setCursorPosition(0);
    v.view.setCursorPosition(4, true);
    const QImage selected = v.view.viewport()->grab().toImage();
    QVERIFY(count(selected, highlight) > 0);
}

namespace {

// The bounding box of the pixels of `color` in `image`, leaving out its outer `border`.
QRect BoxOf(const QImage& image, const QColor& color, int border)
{
    QRect box;
    for (int y = border; y < image.height() - border; ++y)
        for (int x = border; x < image.width() - border; ++x)
            if (image.pixelColor(x, y) == color)
                box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

void TextViewTest::rightToLeftWordSelectedInVisualOrder()
{
    // "abc " then a Hebrew word, drawn right to left, then " def": a drag from the left of the
    // word's leftmost letter (its last) to the right of its rightmost (its first) takes the
    // word, and the highlight covers the word and nothing else.
    const QString text = QStringLiteral("abc שלום def");
    View v(text);
    TextView& t = v.view;
    QRect word;
    for (int i = 4; i < 8; ++i)
        word |= t.positionRect(i);
    const QRect first = t.positionRect(4);
    const QRect last = t.positionRect(7);
    QVERIFY(first.center().x() > last.center().x());  // visual order: the first letter rightmost
    QVERIFY(t.positionRect(0).right() < word.left());
    QVERIFY(t.positionRect(9).left() > word.right());
    const int y = word.center().y();
    QTest::mousePress(t.viewport(), Qt::LeftButton, {}, QPoint(last.left() + 1, y));
    const QPoint end(first.right() - 1, y);
    QMouseEvent move(QEvent::MouseMove, end, t.viewport()->mapToGlobal(end), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.viewport(), &move);
    QTest::mouseRelease(t.viewport(), Qt::LeftButton, {}, end);
    QCOMPARE(t.selectedText(), QStringLiteral("שלום"));

    t.clearFocus();
    const QRect lit =
        BoxOf(t.viewport()->grab().toImage(), t.palette().color(QPalette::Highlight), 2);
    QVERIFY(!lit.isEmpty());
    QVERIFY2(std::abs(lit.left() - word.left()) <= 1 && std::abs(lit.right() - word.right()) <= 1,
             qPrintable(QStringLiteral("lit %1..%2, word %3..%4")
                            .arg(lit.left())
                            .arg(lit.right())
                            .arg(word.left())
                            .arg(word.right())));
}

void TextViewTest::rightArrowGoesRightThroughBidiText()
{
    // Right moves the caret rightwards on screen, as Qt's line edit does: through the Latin,
    // into the Hebrew word at its left (near its last letter) and on through the word from its
    // end to its start, then through the Latin after it; it stops at every cluster boundary of
    // the line once.
    const QString text = QStringLiteral("abc שלום def");
    View v(text);
    TextView& t = v.view;
    QList<qsizetype> stops{t.cursorPosition()};
    QList<int> xs{t.cursorRect().x()};
    QSignalSpy moved(&t, &TextView::cursorPositionChanged);
    while (t.cursorPosition() != text.size() && stops.size() < 40) {
        QTest::keyClick(&t, Qt::Key_Right);
        stops.append(t.cursorPosition());
        xs.append(t.cursorRect().x());
    }
    QCOMPARE(QSet<qsizetype>(stops.begin(), stops.end()).size(), text.size() + 1);
    QCOMPARE(moved.count(), stops.size() - 1);
    QCOMPARE(stops.mid(0, 4), (QList<qsizetype>{0, 1, 2, 3}));
    // Inside the word the offsets fall while the caret goes right.
    const qsizetype into = stops.indexOf(7);
    QCOMPARE(stops.mid(into, 3), (QList<qsizetype>{7, 6, 5}));
    QVERIFY(xs[into] < xs[into + 1] && xs[into + 1] < xs[into + 2]);
    QVERIFY(xs[into] > xs[3]);
    QCOMPARE(stops.mid(stops.size() - 4), (QList<qsizetype>{9, 10, 11, 12}));
    QVERIFY(xs[xs.size() - 4] > xs[into + 2]);
}

void TextViewTest::highlights()
{
    View v(QStringLiteral("find the word here and the word there"));
    TextView& t = v.view;
    t.clearFocus();
    QTextCharFormat found;
    found.setBackground(QColor(0xff, 0xee, 0x00));
    t.setHighlights({{9, 4, found}, {27, 4, found}});
    const QImage image = t.viewport()->grab().toImage();
    for (const qsizetype at : {9, 12, 27, 30}) {
        const QRect cell = t.positionRect(at);
        QCOMPARE(image.pixelColor(cell.center().x(), cell.top() + 1), QColor(0xff, 0xee, 0x00));
    }
    QVERIFY(image.pixelColor(t.positionRect(5).center().x(), t.positionRect(5).top() + 1) !=
            QColor(0xff, 0xee, 0x00));
    // A new text takes none of them.
    t.setPlainText(QStringLiteral("find the word here"));
    const QImage fresh = t.viewport()->grab().toImage();
    QVERIFY(fresh.pixelColor(t.positionRect(10).center().x(), t.positionRect(10).top() + 1) !=
            QColor(0xff, 0xee, 0x00));
}

void TextViewTest::clusterIsOneStep()
{
    const QString family = QStringLiteral("👨‍👩‍👧");
    const QString flag = QStringLiteral("🇫🇷");
    const QString text = "a" + family + flag + QStringLiteral("e\u0301");
    View v(text);
    TextView& t = v.view;
    QList<qsizetype> stops{t.cursorPosition()};
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(&t, Qt::Key_Right);
        stops.append(t.cursorPosition());
    }
    const qsizetype f = 1 + family.size();
    QCOMPARE(stops, (QList<qsizetype>{0, 1, f, f + flag.size(), text.size()}));
    QTest::keyClick(&t, Qt::Key_Left);
    QTest::keyClick(&t, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(t.selectedText(), flag);
    // Backspace and Delete take a whole cluster.
    t.setCursorPosition(f);
    QTest::keyClick(&t, Qt::Key_Backspace);
    QCOMPARE(t.toPlainText(), "a" + flag + QStringLiteral("e\u0301"));
    QTest::keyClick(&t, Qt::Key_Delete);
    QCOMPARE(t.toPlainText(), QStringLiteral("ae\u0301"));
}

int main(int argc, char* argv[])
{
    // Has to come before the QApplication is built, which is when Qt picks its platform. A
    // platform set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TextViewTest test;
    // The result is 0 when every test passed, so it serves as the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "test_text_view.moc"
