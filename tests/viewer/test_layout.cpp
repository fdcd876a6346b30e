// The window's controls: their names, fonts and places as the window resizes, the scroll bars,
// and Qt's own texts in the user's language.
#include <memory>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTest>
#include <QTranslator>

#include "Translations.h"
#include "ViewerHarness.h"

using viewer::TextView;
using viewer::TForm1;
using namespace viewer_test;

class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void layout();
    void geometry_data();
    void geometry();
    void scrollBarWhenTaller();
    void qtTranslations();
};

void LayoutTest::layout()
{
    Harness h;
    TForm1& f = h.form;
    QCOMPARE(f.objectName(), QStringLiteral("Form1"));
    QCOMPARE(f.windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(f.geometry(), QRect(200, 108, 529, 350));
    QCOMPARE(f.font().pixelSize(), 11);
    QVERIFY(f.layout() == nullptr);

    QCOMPARE(f.Button1->text(), QStringLiteral("Open"));
    QCOMPARE(f.ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(f.ListBox1->count(), 0);

    const QString fixedFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    for (TextView* memo : {f.Memo1, f.Memo2}) {
        QCOMPARE(memo->toPlainText(), memo->objectName());
        QCOMPARE(memo->font().family(), fixedFamily);
        QCOMPARE(memo->font().pixelSize(), 11);
        // fontconfig does not flag every monospaced face as fixed pitch: measure instead.
        const QFontMetrics metrics(memo->font());
        QCOMPARE(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'W'));
        QCOMPARE(memo->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!memo->isReadOnly());
    }
    QCOMPARE(f.Memo1->objectName(), QStringLiteral("Memo1"));
    QCOMPARE(f.Memo2->objectName(), QStringLiteral("Memo2"));

    // Tab order: the widgets that take focus by Tab, in the window's focus chain.
    QList<QWidget*> order;
    QWidget* w = f.Memo1;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&f) && w != &f)
            order.append(w);
        w = w->nextInFocusChain();
    } while (w != f.Memo1);
    QCOMPARE(order, (QList<QWidget*>{f.Memo1, f.ListBox1, f.Button1, f.Memo2}));
}

void LayoutTest::geometry_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("button1");
    QTest::addColumn<QRect>("memo1");
    QTest::addColumn<QRect>("memo2");
    QTest::addColumn<QRect>("listBox1");
    QTest::newRow("own size") << QSize(529, 350) << QRect(8, 8, 75, 25) << QRect(8, 40, 497, 65)
                              << QRect(8, 112, 497, 129) << QRect(8, 248, 497, 65);
    // Wider and taller: the boxes widen, the body box takes the height, the list keeps its
    // height and its 37 pixels from the bottom edge, the button stays.
    QTest::newRow("800 x 600") << QSize(800, 600) << QRect(8, 8, 75, 25) << QRect(8, 40, 768, 65)
                               << QRect(8, 112, 768, 379) << QRect(8, 498, 768, 65);
    QTest::newRow("only taller") << QSize(529, 700) << QRect(8, 8, 75, 25) << QRect(8, 40, 497, 65)
                                 << QRect(8, 112, 497, 479) << QRect(8, 598, 497, 65);
    // Never smaller than its own size.
    QTest::newRow("300 x 200") << QSize(529, 350) << QRect(8, 8, 75, 25) << QRect(8, 40, 497, 65)
                               << QRect(8, 112, 497, 129) << QRect(8, 248, 497, 65);
}

void LayoutTest::geometry()
{
    QFETCH(QSize, size);
    QFETCH(QRect, button1);
    QFETCH(QRect, memo1);
    QFETCH(QRect, memo2);
    QFETCH(QRect, listBox1);
    Harness h;
    TForm1& f = h.form;
    QCOMPARE(f.minimumSize(), QSize(529, 350));
    f.resize(QTest::currentDataTag() == QByteArray("300 x 200") ? QSize(300, 200) : size);
    QCOMPARE(f.size(), size);
    QCOMPARE(f.Button1->geometry(), button1);
    QCOMPARE(f.Memo1->geometry(), memo1);
    QCOMPARE(f.Memo2->geometry(), memo2);
    QCOMPARE(f.ListBox1->geometry(), listBox1);
    QCOMPARE(f.height() - f.ListBox1->geometry().bottom() - 1, 37);

    // Back to its own size, every control is where it started.
    f.resize(529, 350);
    QCOMPARE(f.Memo2->geometry(), QRect(8, 112, 497, 129));
    QCOMPARE(f.ListBox1->geometry(), QRect(8, 248, 497, 65));
}

void LayoutTest::scrollBarWhenTaller()
{
    Harness h;
    // The report's header is five lines, one more than the header box shows at once.
    h.Open(DataFile("report.eml"));
    // The bars show or hide once the events of the change have run.
    QApplication::processEvents();
    QCOMPARE(h.form.Memo1->rowCount(), 5);
    QVERIFY(h.form.Memo1->visibleRowCount() < 5);
    QVERIFY(h.form.Memo1->verticalScrollBar()->isVisible());
    // The body's four lines fit: no bar.
    QVERIFY(!h.form.Memo2->verticalScrollBar()->isVisible());
    // With the window taller the body box still fits, and the bar comes when it does not.
    h.form.Memo2->setPlainText(QStringLiteral("line\n").repeated(40));
    QApplication::processEvents();
    QVERIFY(h.form.Memo2->verticalScrollBar()->isVisible());
    h.form.resize(529, 1000);
    QApplication::processEvents();
    QVERIFY(!h.form.Memo2->verticalScrollBar()->isVisible());

    // A long line wraps at the box's width rather than running out of it, and every row of it
    // can be scrolled to.
    h.form.resize(529, 350);
    const QString word = QStringLiteral("wrapped ");
    h.form.Memo2->setPlainText(word.repeated(100));
    QApplication::processEvents();
    TextView* memo = h.form.Memo2;
    QVERIFY(memo->rowCount() > 1);
    const qreal advance = QFontMetricsF(memo->font()).horizontalAdvance(word);
    QVERIFY(!memo->horizontalScrollBar()->isVisible());
    QVERIFY(memo->verticalScrollBar()->isVisible());
    for (int row = 0; row < memo->rowCount(); ++row)
        QVERIFY(QFontMetricsF(memo->font()).horizontalAdvance(memo->rowText(row).trimmed()) <=
                memo->wrapWidth());
    QVERIFY(memo->wrapWidth() < 100 * advance);
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(memo->firstVisibleRow() + memo->visibleRowCount(), memo->rowCount());
}

void LayoutTest::qtTranslations()
{
    // Qt's own texts (dialog buttons) in the user's language, where Debian ships them.
    const std::unique_ptr<QTranslator> french =
        viewer::LoadQtTranslations(QLocale(QLocale::French));
    QVERIFY(french != nullptr);
    QVERIFY(QCoreApplication::installTranslator(french.get()));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
    QCoreApplication::removeTranslator(french.get());
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    // None is made up for a language Qt has no translation for.
    QVERIFY(viewer::LoadQtTranslations(QLocale(QLocale::Yoruba)) == nullptr);
}

VIEWER_TEST_MAIN(LayoutTest)

#include "test_layout.moc"
