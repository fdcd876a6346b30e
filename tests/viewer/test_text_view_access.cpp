// How the text box is reached, offscreen: the focus frame, the context menu from the keyboard,
// and what a screen reader reads of it and hears from it.
#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include "TextView.h"
#include "TextViewHarness.h"

using viewer::TextView;

namespace {

// The event types seen since the last clear(), in order of arrival. It is at file level because
// the observer is a plain function and can capture nothing.
QList<QAccessible::Event> g_events;

// Keeps the type alone, so nothing refers to the event object once the call has returned.
void RecordEvent(QAccessibleEvent* event) { g_events.append(event->type()); }

}  // namespace

// Qt Test runs the private slots in the order declared. Each builds its own View, so caret,
// selection and read-only state do not carry over.
class TextViewAccessTest : public QObject {
    Q_OBJECT

private slots:
    void focusFrame();
    void shiftF10OpensTheMenu();
    void accessibleText();
    void accessibleEvents();
};

void TextViewAccessTest::focusFrame()
{
    View v(QStringLiteral("text"));
    const QColor highlight = v.view.palette().color(QPalette::Highlight);
    // Counts the columns with the highlight colour in either of the top two pixel rows, so a frame
    // one pixel in from the edge counts too.
    const auto edge = [&] {
        const QImage image = v.view.viewport()->grab().toImage();
        int n = 0;
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, 0) == highlight || image.pixelColor(x, 1) == highlight;
        return n;
    };
    QVERIFY(v.view.hasFocus());
    // Over half the width must match, which a few stray highlighted pixels would not reach.
    QVERIFY(edge() > v.view.viewport()->width() / 2);
    v.view.clearFocus();
    QCOMPARE(edge(), 0);
}

void TextViewAccessTest::shiftF10OpensTheMenu()
{
    View v(QStringLiteral("text"));
    QTest::keyClick(&v.view, Qt::Key_F10, Qt::ShiftModifier);
    // Null when no popup is open, and also when the popup is not a QMenu.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    // actions() includes separators, so they count here.
    QVERIFY(menu->actions().size() > 4);
    // At the caret, below its row.
    const QPoint caret = v.view.viewport()->mapToGlobal(v.view.cursorRect().bottomLeft());
    // Allows a small offset: (1, 2) gives 3 and passes, (2, 2) gives 4 and fails.
    QVERIFY((menu->pos() - caret).manhattanLength() < 4);
    menu->close();
}

void TextViewAccessTest::accessibleText()
{
    // One visible character but 8 UTF-16 units: three surrogate pairs and two joiners. In the text
    // below it fills offsets 4 to 11.
    const QString family = QStringLiteral("👨‍👩‍👧");
    const QString text = "one " + family + " two\nsecond line";
    View v(text);
    TextView& t = v.view;
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(&t);
    QVERIFY(box != nullptr);
    QCOMPARE(box->role(), QAccessible::EditableText);
    QVERIFY(box->state().multiLine);
    QCOMPARE(box->text(QAccessible::Value), text);
    QAccessibleTextInterface* read = box->textInterface();
    QVERIFY(read != nullptr);
    // Counted in UTF-16 units, 28 here, not in clusters.
    QCOMPARE(read->characterCount(), text.size());
    QCOMPARE(read->text(0, 3), QStringLiteral("one"));

    // Offset 5 lies inside the cluster and is reported as it is, not moved to an edge.
    t.setCursorPosition(5);
    QCOMPARE(read->cursorPosition(), 5);
    read->setCursorPosition(2);
    QCOMPARE(t.cursorPosition(), 2);
    QCOMPARE(read->selectionCount(), 0);
    // The end is exclusive: 4 to 12 selects the cluster without the space after it.
    read->setSelection(0, 4, 4 + family.size());
    QCOMPARE(t.selectedText(), family);
    int start = 0, end = 0;
    read->selection(0, &start, &end);
    QCOMPARE(QPair(start, end), QPair(4, 4 + int(family.size())));

    // By cluster, word and line (a row with its line feed).
    QCOMPARE(read->textAtOffset(6, QAccessible::CharBoundary, &start, &end), family);
    QCOMPARE(start, 4);
    // This is the space at 12, past the whole cluster; the one before it, below, is at 3.
    QCOMPARE(read->textAfterOffset(4, QAccessible::CharBoundary, &start, &end),
             QStringLiteral(" "));
    QCOMPARE(read->textBeforeOffset(4, QAccessible::CharBoundary, &start, &end),
             QStringLiteral(" "));
    QCOMPARE(read->textAtOffset(1, QAccessible::WordBoundary, &start, &end), QStringLiteral("one"));
    QCOMPARE(read->textAtOffset(2, QAccessible::LineBoundary, &start, &end),
             "one " + family + " two\n");
    QCOMPARE(read->textAfterOffset(2, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("second line"));

    // Where a cluster is, and which is at a point.
    const QRect second = read->characterRect(1);
    QVERIFY(second.width() > 0 && second.height() > 0);
    QVERIFY(second.left() > read->characterRect(0).left());
    // A quarter of the width left of centre keeps the point in the cluster's left half, where the
    // nearest caret position is also 1.
    QCOMPARE(read->offsetAtPoint(second.center() - QPoint(second.width() / 4, 0)), 1);

    // Editable while the box is.
    QAccessibleEditableTextInterface* edit = box->editableTextInterface();
    QVERIFY(edit != nullptr);
    edit->insertText(0, QStringLiteral(">> "));
    QVERIFY(t.toPlainText().startsWith(QStringLiteral(">> one")));
    t.setReadOnly(true);
    // The interface is asked for again, as the answer follows the box's current state.
    QVERIFY(box->editableTextInterface() == nullptr);
    QVERIFY(box->state().readOnly);
}

void TextViewAccessTest::accessibleEvents()
{
    View v(QStringLiteral("some text"));
    TextView& t = v.view;
    // The observer is set for the class, not for this box, so the test takes it off at the end.
    TextView::setAccessibilityObserver(RecordEvent);
    g_events.clear();
    t.setPlainText(QStringLiteral("new text"));
    QVERIFY(g_events.contains(QAccessible::TextUpdated));
    g_events.clear();
    QTest::keyClick(&t, Qt::Key_Right);
    // Compared as a whole list: a plain move must send one caret event and no selection event.
    QCOMPARE(g_events, QList{QAccessible::TextCaretMoved});
    g_events.clear();
    QTest::keyClick(&t, Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(g_events.contains(QAccessible::TextSelectionChanged));
    g_events.clear();
    // Typed over the character just selected, so either an update or an insertion is accepted.
    QTest::keyClicks(&t, QStringLiteral("x"));
    QVERIFY(g_events.contains(QAccessible::TextUpdated) ||
            g_events.contains(QAccessible::TextInserted));
    g_events.clear();
    QTest::keyClick(&t, Qt::Key_Backspace);
    QVERIFY(g_events.contains(QAccessible::TextRemoved));
    TextView::setAccessibilityObserver(nullptr);
}

int main(int argc, char* argv[])
{
    // Must come before QApplication, which picks its platform plugin when constructed. A platform
    // already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TextViewAccessTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_text_view_access.moc"
