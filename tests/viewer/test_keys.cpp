// The keys, clicks, tooltips and context menu of the window and its list.
#include <cmath>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QWheelEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "ViewerHarness.h"

using namespace viewer_test;

// Drives the window through the Harness with synthetic mouse, key, wheel and help events and
// checks what the user would notice: selection, saved files, menus, tooltips, focus and zoom. Each
// test builds its own Harness, so no window state carries over. Dialogs are answered in advance: a
// path is pushed to answers before the event, and afterwards proposed holds the names offered and
// errors the messages raised. A method ending in _data fills a table, and the method it is named
// after runs once for each row, fetching the columns by name.
class KeysTest : public QObject {
    Q_OBJECT

private slots:
    void clickBelowItemsKeepsSelection();
    void enterSaves_data();
    void enterSaves();
    void windowShortcuts_data();
    void windowShortcuts();
    void focusIsVisible();
    void toolTip();
    void contextMenu();
    void zoom_data();
    void zoom();
    void zoomByWheel();
};

void KeysTest::clickBelowItemsKeepsSelection()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Harness h;
    h.Open(DataFile("names.eml"));
    h.ClickRow(1);
    // The current row and the selection are separate things in Qt, so the test compares both after
    // each gesture.
    QCOMPARE(h.form.ListBox1->currentRow(), 1);
    h.ClickAt(h.EmptyArea());
    QCOMPARE(h.form.ListBox1->selectedItems().size(), 1);
    QCOMPARE(h.form.ListBox1->currentRow(), 1);
    // So does a drag from an item out below the items.
    QWidget* viewport = h.form.ListBox1->viewport();
    // The press has to land on row 1 and stay down, so that the move which follows is a drag out
    // of an item and not a new click.
    QTest::mousePress(viewport, Qt::LeftButton, {},
                      h.form.ListBox1->visualItemRect(h.form.ListBox1->item(1)).center());
    // A move event has no button of its own, hence NoButton, but it lists the left one among the
    // buttons held, and that is what marks it as a drag.
    QMouseEvent drag(QEvent::MouseMove, h.EmptyArea(), viewport->mapToGlobal(h.EmptyArea()),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drag);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, h.EmptyArea());
    QCOMPARE(h.form.ListBox1->selectedItems().size(), 1);
    QCOMPARE(h.form.ListBox1->currentRow(), 1);

    // A double-click there saves the item still selected, as on an item.
    h.save.answers.push_back(dir.filePath(QStringLiteral("out")));
    // The path is queued before the double-click because the save dialog is answered while the
    // click is being handled.
    h.DoubleClickEmptyArea();
    QCOMPARE(h.errors, QStringList());
    // The proposed name and the bytes written both identify the item, so saving a different row
    // would fail here.
    QCOMPARE(h.save.proposed, QStringList{QStringLiteral("runme.bat")});
    QCOMPARE(ReadBytes(dir.filePath(QStringLiteral("out"))), QByteArray("@echo off\r\n"));
}

void KeysTest::enterSaves_data()
{
    QTest::addColumn<int>("key");
    // Qt gives the main key and the keypad key different codes, so handling one does not cover the
    // other.
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void KeysTest::enterSaves()
{
    QFETCH(int, key);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("saved.bin"));
    Harness h;
    h.Open(DataFile("report.eml"));
    h.form.ListBox1->setFocus();
    QTest::keyClick(h.form.ListBox1, Qt::Key_Down);  // the keyboard's way to select
    QCOMPARE(h.form.ListBox1->selectedItems().size(), 1);
    // One answer is enough for both key presses: the second comes with nothing selected and ends
    // in an error instead of a save.
    h.save.answers.push_back(target);
    QTest::keyClick(h.form.ListBox1, Qt::Key(key));
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.save.proposed, QStringList{QStringLiteral("figures.bin")});
    const std::string expected = FiguresBytes();
    QCOMPARE(ReadBytes(target), QByteArray::fromStdString(expected));

    // With nothing selected the key gives the double-click's error.
    h.form.ListBox1->clearSelection();
    QTest::keyClick(h.form.ListBox1, Qt::Key(key));
    // clearSelection leaves the current row as it was, so the -1 shows that the key goes by the
    // selection and not by the current row. The list holds just this message because the first
    // press raised none.
    QCOMPARE(h.errors, QStringList{QStringLiteral("Indice de liste hors limites (-1)")});
}

void KeysTest::windowShortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Ctrl+O opens") << int(Qt::Key_O) << false;
    QTest::newRow("Ctrl+Q closes") << int(Qt::Key_Q) << true;
    QTest::newRow("Ctrl+W closes") << int(Qt::Key_W) << true;
}

void KeysTest::windowShortcuts()
{
    QFETCH(int, key);
    QFETCH(bool, closes);
    Harness h;
    // Window shortcuts fire only in the active window, so the key must not be sent before
    // activation has been confirmed.
    QApplication::setActiveWindow(&h.form);
    QVERIFY(QTest::qWaitForWindowActive(&h.form));
    h.open.answers.push_back(QString::fromStdString(DataFile("report.eml")));
    // From any control, the text boxes included.
    h.form.Memo2->setFocus();
    QTest::keyClick(h.form.Memo2, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(h.form.isVisible(), !closes);
    // The answer is queued for every row, but only Ctrl+O may ask for it; a closing key that
    // brought up the open dialog would leave a name here.
    QCOMPARE(h.open.proposed.size(), closes ? 0 : 1);
    if (!closes)
        QCOMPARE(h.Items(), QStringList{QStringLiteral("figures.bin")});
    // The box starts with its own name as text, so finding it unchanged shows that the key neither
    // typed into it nor loaded a message.
    if (closes)
        QCOMPARE(h.form.Memo2->toPlainText(), QStringLiteral("Memo2"));
    QCOMPARE(h.form.Button1->text(), QStringLiteral("Open"));
}

void KeysTest::focusIsVisible()
{
    // Tab goes round the controls; each looks different with the focus than without it.
    Harness h;
    h.Open(DataFile("report.eml"));
    QApplication::setActiveWindow(&h.form);
    QVERIFY(QTest::qWaitForWindowActive(&h.form));
    // Memo2 comes last in the tab order, so the first Tab wraps round to Memo1 and the fourth
    // returns to Memo2.
    h.form.Memo2->setFocus();
    for (QWidget* w :
         QList<QWidget*>{h.form.Memo1, h.form.ListBox1, h.form.Button1, h.form.Memo2}) {
        QApplication::processEvents();
        // The picture is taken while the focus is still on the previous control, so it must come
        // before the Tab.
        const QImage without = w->grab().toImage();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        QVERIFY2(w->hasFocus(), qPrintable(w->objectName()));
        const QImage with = w->grab().toImage();
        QVERIFY2(with != without, qPrintable(w->objectName()));
    }
}

void KeysTest::toolTip()
{
    mimedocs::TAttachment pdf;
    pdf.ContentType = "APPLICATION/PDF";
    // 3 * 1048576 + 524288 = 3670016 bytes, exactly 3.5 MiB, so the rounded figure and the full
    // count can both be checked. The count is grouped as the current locale does it.
    pdf.Data.Write(std::string(3 * 1024 * 1024 + 512 * 1024, 'x'));
    QCOMPARE(
        viewer::AttachmentToolTip(pdf),
        QStringLiteral("APPLICATION/PDF\n3.5 MiB (%1 bytes)").arg(QLocale().toString(3670016)));
    // A file cut out of plain text has no content type.
    mimedocs::TAttachment uu;
    uu.Data.Write("12345");
    // Without a content type its line is left out altogether, and a size this small is given in
    // bytes alone.
    QCOMPARE(viewer::AttachmentToolTip(uu), QStringLiteral("5 bytes"));

    Harness h;
    h.Open(DataFile("report.eml"));
    QListWidgetItem* item = h.form.ListBox1->item(0);
    const QPoint at = h.form.ListBox1->visualItemRect(item).center();
    QHelpEvent help(QEvent::ToolTip, at, h.form.ListBox1->viewport()->mapToGlobal(at));
    QApplication::sendEvent(h.form.ListBox1->viewport(), &help);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("APPLICATION/OCTET-STREAM\n100 bytes"));
    // Items carry no tooltip of their own: it is made when asked for.
    QVERIFY(item->toolTip().isEmpty());
    QToolTip::hideText();

    // Below the items there is none.
    QHelpEvent below(QEvent::ToolTip, h.EmptyArea(),
                     h.form.ListBox1->viewport()->mapToGlobal(h.EmptyArea()));
    QApplication::sendEvent(h.form.ListBox1->viewport(), &below);
    // A new event starts out accepted, so this passes only if the request was turned down.
    QVERIFY(!below.isAccepted());
}

void KeysTest::contextMenu()
{
    Harness h;
    h.Open(DataFile("names.eml"));
    // Lists the commands in order without separators and marks a disabled one with " (off)", so
    // one comparison checks wording, order and state.
    const auto texts = [](QMenu* menu) {
        QStringList t;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                t.append(a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)")));
        return t;
    };
    // A right click on an item selects it and offers the three commands.
    QListWidgetItem* item = h.form.ListBox1->item(2);
    const QPoint at = h.form.ListBox1->visualItemRect(item).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at,
                            h.form.ListBox1->viewport()->mapToGlobal(at));
    QApplication::sendEvent(h.form.ListBox1->viewport(), &click);
    // sendEvent has returned with the menu still open, which is why it can be found as the active
    // popup; a menu run in an event loop of its own would hold the test on the line before.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QCOMPARE(texts(menu), (QStringList{QStringLiteral("Open"), QStringLiteral("Save As..."),
                                       QStringLiteral("Save All...")}));
    QCOMPARE(h.form.ListBox1->currentRow(), 2);
    // Close it before the next request, or activePopupWidget could hand back this menu and hide
    // that no new one came.
    menu->close();
    // From the keyboard's menu key, the selected item's menu.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    // A keyboard request goes to the list itself, whereas the mouse one went to its viewport. Its
    // point (0, 0) says nothing about the item, so the selection has to decide.
    QApplication::sendEvent(h.form.ListBox1, &key);
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QCOMPARE(texts(menu).size(), 3);
    menu->close();
    // Shift+F10 is the menu key too, over the selected item.
    h.form.ListBox1->setFocus();
    // Only the key press is sent here, so the menu request has to result from handling it.
    QTest::keyClick(h.form.ListBox1, Qt::Key_F10, Qt::ShiftModifier);
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QCOMPARE(texts(menu).size(), 3);
    const QRect over = h.form.ListBox1->visualItemRect(h.form.ListBox1->item(2));
    // The menu's top left corner lies on the centre of row 2, converted from viewport to screen
    // coordinates.
    QCOMPARE(menu->pos(), h.form.ListBox1->viewport()->mapToGlobal(over.center()));
    menu->close();

    // Below the items: only Save All; on an empty list it is off.
    std::unique_ptr<QMenu> list(h.form.NewListMenu(-1));
    // The row -1 stands for no item.
    QCOMPARE(texts(list.get()), QStringList{QStringLiteral("Save All...")});
    Harness empty;
    std::unique_ptr<QMenu> none(empty.form.NewListMenu(-1));
    QCOMPARE(texts(none.get()), QStringList{QStringLiteral("Save All... (off)")});

    // Save As is the double-click's command.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::unique_ptr<QMenu> onItem(h.form.NewListMenu(2));
    h.save.answers.push_back(dir.filePath(QStringLiteral("saved")));
    // The index counts all actions, separators included: 0 is Open and 1 is Save As. A separator
    // or command put ahead of them would make these lines trigger something else.
    onItem->actions().at(1)->trigger();
    QCOMPARE(h.errors, QStringList());
    // This item is offered under an empty name, yet its contents still reach the path the dialog
    // answers with.
    QCOMPARE(h.save.proposed, QStringList{QString()});
    QCOMPARE(ReadBytes(dir.filePath(QStringLiteral("saved"))), QByteArray("dot dot\n"));
    // Open, through the desktop seam.
    onItem->actions().at(0)->trigger();
    QCOMPARE(h.opened.size(), 1);
}

void KeysTest::zoom_data()
{
    // Keys pressed in a control, one after another, and the zoom after each.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<int>>("zooms");
    const int plus = Qt::Key_Plus, equal = Qt::Key_Equal, minus = Qt::Key_Minus, zero = Qt::Key_0;
    // Plus and equal both add 10, which gives 120; three minuses lead down to 90, and zero returns
    // to 100 in one go, whatever the zoom was.
    QTest::newRow("in and out in the body")
        << "Memo2" << QList{plus, equal, minus, minus, minus, zero}
        << QList{110, 120, 110, 100, 90, 100};
    QTest::newRow("in the list") << "ListBox1" << QList{plus, plus} << QList{110, 120};
    // The parentheses make seven copies of the key, where braces would make a list of two numbers.
    // Five presses go from 100 to 50 and the last two must change nothing.
    QTest::newRow("no smaller than half")
        << "Memo1" << QList<int>(7, minus) << QList{90, 80, 70, 60, 50, 50, 50};
    // The lambda is called on the spot to build the expected list: press 30 reaches 100 + 300 =
    // 400, and presses 31 and 32 stay there.
    QTest::newRow("no larger than four times") << "Memo2" << QList<int>(32, plus) << [] {
        QList<int> z;
        for (int i = 1; i <= 32; ++i)
            z.append(std::min(100 + 10 * i, 400));
        return z;
    }();
}

void KeysTest::zoom()
{
    QFETCH(QString, control);
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, zooms);
    Harness h;
    QApplication::setActiveWindow(&h.form);
    QVERIFY(QTest::qWaitForWindowActive(&h.form));
    // The table names a control by its object name; a misspelt one gives null and stops the row
    // here.
    auto* target = h.form.findChild<QWidget*>(control);
    QVERIFY(target != nullptr);
    target->setFocus();
    QList<int> seen;
    for (const int key : keys) {
        QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier);
        seen.append(h.form.Zoom());
        // Both boxes and the list together, from the form's 11 pixels.
        const int pixels = static_cast<int>(std::lround(11.0 * h.form.Zoom() / 100));
        // At 110 the size is 12.1, rounded to 12; at 50 it is 5.5, which lround takes up to 6.
        QCOMPARE(h.form.Memo1->font().pixelSize(), pixels);
        QCOMPARE(h.form.Memo2->font().pixelSize(), pixels);
        QCOMPARE(h.form.ListBox1->font().pixelSize(), pixels);
    }
    QCOMPARE(seen, zooms);
    // The button keeps the form's size.
    QCOMPARE(h.form.Button1->font().pixelSize(), 11);
}

void KeysTest::zoomByWheel()
{
    Harness h;
    h.Open(DataFile("report.eml"));
    const int top = h.form.Memo2->firstVisibleRow();
    // The angle is in eighths of a degree, and 120 is one notch of a common mouse wheel. The pixel
    // delta stays empty, so only the angle can have an effect.
    const auto turn = [](QWidget* target, int angle, Qt::KeyboardModifiers modifiers) {
        const QPoint at(10, 10);
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    };
    turn(h.form.Memo2->viewport(), 120, Qt::ControlModifier);
    QCOMPARE(h.form.Zoom(), 110);
    // One event of two notches takes two steps down, from 110 to 90, and the list changes the same
    // zoom as the body box.
    turn(h.form.ListBox1->viewport(), -240, Qt::ControlModifier);
    QCOMPARE(h.form.Zoom(), 90);
    // A touchpad's small turns add up to a step.
    turn(h.form.Memo1->viewport(), 60, Qt::ControlModifier);
    // 60 is half a step, so nothing shows yet, but it has to be remembered: the next 60 completes
    // 120 and gives one step, to 100.
    QCOMPARE(h.form.Zoom(), 90);
    turn(h.form.Memo1->viewport(), 60, Qt::ControlModifier);
    QCOMPARE(h.form.Zoom(), 100);
    // Without Ctrl the wheel scrolls and leaves the zoom.
    turn(h.form.Memo2->viewport(), -120, Qt::NoModifier);
    QCOMPARE(h.form.Zoom(), 100);
    QCOMPARE(h.form.Memo2->firstVisibleRow(), top);  // four lines fit: nothing to scroll
}

VIEWER_TEST_MAIN(KeysTest)

#include "test_keys.moc"
