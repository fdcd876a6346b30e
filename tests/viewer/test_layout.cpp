// The window's controls: their names, fonts and places as the window resizes, the scroll bars,
// and Qt's own texts in the user's language.
#include <memory>

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QSplitter>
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
    void sizesFollowTheContent_data();
    void sizesFollowTheContent();
    void splitterMoves();
    void darkPalette();
    void accessibleNames();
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

namespace {

// A control's place in the window, whatever its parent.
QRect InForm(const QWidget* control, const QWidget* form)
{
    return {control->mapTo(form, QPoint(0, 0)), control->size()};
}

}  // namespace

void LayoutTest::geometry_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("button1");
    QTest::addColumn<QRect>("memo1");
    QTest::addColumn<QRect>("memo2");
    QTest::addColumn<QRect>("listBox1");
    QTest::newRow("own size") << QSize(529, 350) << QRect(8, 8, 75, 25) << QRect(8, 40, 497, 65)
                              << QRect(8, 112, 497, 129) << QRect(8, 248, 497, 65);
    // With the initial texts and no items, the extra height goes to the body box; the boxes
    // widen, the list keeps its 37 pixels from the bottom edge, the button stays.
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
    QCOMPARE(InForm(f.Button1, &f), button1);
    QCOMPARE(InForm(f.Memo1, &f), memo1);
    QCOMPARE(InForm(f.Memo2, &f), memo2);
    QCOMPARE(InForm(f.ListBox1, &f), listBox1);
    QCOMPARE(f.height() - InForm(f.ListBox1, &f).bottom() - 1, 37);

    // Back to its own size, every control is where it started.
    f.resize(529, 350);
    QCOMPARE(InForm(f.Memo2, &f), QRect(8, 112, 497, 129));
    QCOMPARE(InForm(f.ListBox1, &f), QRect(8, 248, 497, 65));
}

void LayoutTest::sizesFollowTheContent_data()
{
    // The header's logical lines (the last one long enough to wrap when `wrapped`), the
    // list's items, the window's size, and which of the three the extra height reaches.
    QTest::addColumn<int>("headerLines");
    QTest::addColumn<bool>("wrapped");
    QTest::addColumn<int>("items");
    QTest::addColumn<QSize>("size");
    QTest::newRow("own size, long header, many items") << 40 << false << 38 << QSize(529, 350);
    QTest::newRow("a little taller: the header first") << 12 << false << 38 << QSize(529, 400);
    QTest::newRow("header and list whole") << 12 << false << 3 << QSize(700, 700);
    QTest::newRow("every wrapped row") << 5 << true << 0 << QSize(529, 700);
    QTest::newRow("half the window, ten items") << 60 << false << 38 << QSize(529, 1000);
    QTest::newRow("short ones") << 2 << false << 2 << QSize(900, 800);
}

void LayoutTest::sizesFollowTheContent()
{
    QFETCH(int, headerLines);
    QFETCH(bool, wrapped);
    QFETCH(int, items);
    QFETCH(QSize, size);
    Harness h;
    TForm1& f = h.form;
    QStringList header;
    for (int i = 0; i < headerLines; ++i)
        header.append(QStringLiteral("FIELD%1=value").arg(i));
    if (wrapped)
        header.last() += QStringLiteral(" and more words").repeated(60);
    f.Memo1->setPlainText(header.join(u'\n'));
    for (int i = 0; i < items; ++i)
        f.ListBox1->addItem(QStringLiteral("file-%1.bin").arg(i));
    f.resize(size);
    QApplication::processEvents();

    const int memo1 = f.Memo1->height();
    const int memo2 = f.Memo2->height();
    const int list = f.ListBox1->height();
    // The three and the handles fill the space between the button and the bottom margin.
    QCOMPARE(memo1 + memo2 + list + 14, f.height() - 40 - 37);
    QVERIFY(memo1 >= 65 && memo2 >= 129 && list >= 65);
    if (size == QSize(529, 350)) {
        QCOMPARE(QList({memo1, memo2, list}), QList({65, 129, 65}));
        return;
    }
    const bool headerWhole = f.Memo1->rowCount() <= f.Memo1->visibleRowCount();
    const int rowHeight = f.ListBox1->sizeHintForRow(0);
    const int listShown = items == 0 ? 0 : f.ListBox1->viewport()->height() / rowHeight;
    const bool listWhole = listShown >= std::min(items, 10);
    // The header box takes what it needs first, up to half the window; the list next, up
    // to ten items; the body box takes the rest.
    const bool headerDone = headerWhole || memo1 >= f.height() / 2 - 1;
    QVERIFY(memo1 <= std::max(65, f.height() / 2));
    if (!headerDone) {
        QCOMPARE(list, 65);
        QCOMPARE(memo2, 129);
    }
    if (!listWhole)
        QCOMPARE(memo2, 129);
    if (memo2 > 129)
        QVERIFY(headerDone && listWhole);
    // No more than that.
    if (headerWhole && memo1 > 65)
        QCOMPARE(f.Memo1->rowCount(), f.Memo1->visibleRowCount());
    if (list > 65)
        QCOMPARE(listShown, std::min(items, 10));
}

void LayoutTest::splitterMoves()
{
    Harness h;
    TForm1& f = h.form;
    f.resize(529, 600);
    QApplication::processEvents();
    QCOMPARE(f.Memo1->height(), 65);
    // Dragging the handle between the header and the body box moves the split.
    QSplitterHandle* handle = f.Splitter1->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QMouseEvent drag(QEvent::MouseMove, grip + QPoint(0, 60),
                     handle->mapToGlobal(grip + QPoint(0, 60)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &drag);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, 60));
    QCOMPARE(f.Memo1->height(), 125);
    const double share = f.Memo1->height() / double(f.height() - 77 - 14);
    // Resizes keep the user's proportions.
    f.resize(700, 900);
    QApplication::processEvents();
    QVERIFY(std::abs(f.Memo1->height() - share * (900 - 77 - 14)) <= 1);
    // The next Open sizes by the content again.
    h.Open(DataFile("report.eml"));
    f.resize(529, 350);
    QApplication::processEvents();
    QCOMPARE(f.Memo1->height(), 65);
    f.resize(529, 600);
    QApplication::processEvents();
    QCOMPARE(f.Memo1->rowCount(), 5);
    QCOMPARE(f.Memo1->visibleRowCount(), 5);
}

void LayoutTest::darkPalette()
{
    // Text, background and selection come from the palette, so a dark theme stays readable.
    Harness h;
    TForm1& f = h.form;
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::Highlight, QColor(0x33, 0x66, 0xcc));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    f.setPalette(dark);
    h.Open(DataFile("report.eml"));
    f.Memo2->clearFocus();
    for (TextView* memo : {f.Memo1, f.Memo2}) {
        QCOMPARE(memo->palette().color(QPalette::Text), dark.color(QPalette::Text));
        const QImage image = memo->viewport()->grab().toImage();
        int background = 0, light = 0, darkInk = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                background += c == dark.color(QPalette::Base);
                light += c.lightness() > 200;
                darkInk += c.lightness() < 20;
            }
        QVERIFY(background > image.width() * image.height() / 2);
        QVERIFY(light > 20);
        QCOMPARE(darkInk, 0);
    }
}

void LayoutTest::accessibleNames()
{
    Harness h;
    const auto name = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    };
    QCOMPARE(name(h.form.Memo1), QStringLiteral("Message header"));
    QCOMPARE(name(h.form.Memo2), QStringLiteral("Message body"));
    QCOMPARE(name(h.form.ListBox1), QStringLiteral("Attachments"));
    QCOMPARE(h.form.ListBox1->objectName(), QStringLiteral("ListBox1"));
    // Both boxes read out the message through the text interface.
    h.Open(DataFile("report.eml"));
    for (TextView* memo : {h.form.Memo1, h.form.Memo2}) {
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(memo)->textInterface();
        QVERIFY(text != nullptr);
        QCOMPARE(text->text(0, text->characterCount()), memo->toPlainText());
    }
    QVERIFY(h.form.Memo1->toPlainText().startsWith(kReportHeaderStart));
    QCOMPARE(h.form.Memo2->toPlainText(), kReportBody);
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
