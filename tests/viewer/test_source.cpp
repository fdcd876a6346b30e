// View Source: the message file as it is, in a read-only window of its own.
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include "SourceWindow.h"
#include "ViewerHarness.h"

using namespace viewer_test;

class SourceTest : public QObject {
    Q_OBJECT

private slots:
    void ctrlUShowsTheFileAsItIs();
    void bodyMenuHasViewSource();
    void ctrlUWhereverTheFocusIs();
};

// The file's lines, one per row, in a box that takes no edit; Esc closes the window.
void SourceTest::ctrlUShowsTheFileAsItIs()
{
    Harness h;
    h.Open(DataFile("report.eml"));
    QVERIFY(h.Activate());
    QTest::keyClick(&h.form, Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(h.errors, QStringList());
    const QList<viewer::SourceWindow*> windows = h.form.findChildren<viewer::SourceWindow*>();
    QCOMPARE(windows.size(), 1);
    QPointer<viewer::SourceWindow> source = windows.first();
    QVERIFY(source->isWindow());
    QVERIFY(source->isVisible());
    QCOMPARE(source->windowTitle(), QStringLiteral("Form1 — report.eml — Source"));
    QString file = QString::fromUtf8(ReadBytes(QString::fromStdString(DataFile("report.eml"))));
    file.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    file.chop(1);
    QCOMPARE(source->View->toPlainText(), file);
    QVERIFY(source->View->isReadOnly());
    QCOMPARE(source->View->font(), h.form.Memo2->font());

    QTest::keyClicks(source->View, QStringLiteral("typed"));
    QCOMPARE(source->View->toPlainText(), file);
    QApplication::setActiveWindow(source);
    QTest::keyClick(source->View, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(source.isNull());
}

void SourceTest::bodyMenuHasViewSource()
{
    Harness h;
    h.Open(DataFile("second.eml"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            h.form.Memo2->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(h.form.Memo2->viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QAction* viewSource = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("View Source"))
            viewSource = action;
    }
    QVERIFY(viewSource != nullptr);
    QCOMPARE(viewSource->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
    viewSource->trigger();
    menu->close();
    const QList<viewer::SourceWindow*> windows = h.form.findChildren<viewer::SourceWindow*>();
    QCOMPARE(windows.size(), 1);
    QVERIFY(windows.first()->View->toPlainText().contains(
        QStringLiteral("Subject: Re: Quarterly figures")));
    // The header box's menu is the text box's own.
    QContextMenuEvent header(QContextMenuEvent::Mouse, QPoint(5, 5),
                             h.form.Memo1->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(h.form.Memo1->viewport(), &header);
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    for (QAction* action : menu->actions())
        QVERIFY(action->text() != QStringLiteral("View Source"));
    menu->close();
}

namespace {

// Under X11 (the KDE, GNOME and X11 keyboard schemes) a line edit claims Ctrl+U, to delete its
// text, by accepting the key's shortcut override; the offscreen platform's scheme does not,
// so the tests claim it for the find bar as X11 does.
class ClaimsCtrlU : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->keyCombination() ==
                QKeyCombination(Qt::ControlModifier, Qt::Key_U))
            event->accept();
        return false;
    }
};

}  // namespace

// The find bar's line edit would delete its text on Ctrl+U; there too, and in the boxes and
// the list, the key opens the source, and the find bar keeps its text.
void SourceTest::ctrlUWhereverTheFocusIs()
{
    Harness h;
    ClaimsCtrlU x11;
    h.form.FindEdit->installEventFilter(&x11);
    h.Open(DataFile("report.eml"));
    QVERIFY(h.Activate());
    QTest::keyClick(&h.form, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(h.form.FindEdit, QStringLiteral("carl"));
    for (QWidget* focus : std::initializer_list<QWidget*>{h.form.FindEdit, h.form.Memo1,
                                                          h.form.Memo2, h.form.ListBox1}) {
        QApplication::setActiveWindow(&h.form);
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_U, Qt::ControlModifier);
        const QList<viewer::SourceWindow*> windows = h.form.findChildren<viewer::SourceWindow*>();
        QVERIFY2(windows.size() == 1, qPrintable(focus->objectName()));
        delete windows.first();
    }
    QCOMPARE(h.form.FindEdit->text(), QStringLiteral("carl"));
    QCOMPARE(h.form.FindCount->text(), QStringLiteral("1 of 3"));
    QCOMPARE(h.errors, QStringList());
}

VIEWER_TEST_MAIN(SourceTest)

#include "test_source.moc"
