// The viewer window, driven offscreen with scripted file dialogs and an observed error display.
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>
#include <QTranslator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "CommandLine.h"
#include "NameCases.h"
#include "Translations.h"
#include "Unit1.h"
#include "ViewerHarness.h"

namespace {

using viewer::TextView;
using viewer::TForm1;
using namespace viewer_test;

// A fixture shared with the component's and mimedump's tests.
std::string SharedDataFile(const char* name) { return std::string(TEST_DATA_DIR) + "/" + name; }

QString Utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The bytes of report.eml's attachment, as the message's sender made them.
std::string FiguresBytes()
{
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += static_cast<char>((i * 37 + 11) % 256);
    return bytes;
}

const QString kReportHeaderStart = QStringLiteral(
    "FROM=Anna Berg <anna@example.org>\n"
    "TO=Carl Dahl <carl@example.com>\n"
    "SUBJECT=Quarterly figures\n"
    "DATE=");
const QString kReportBody = QStringLiteral(
    "This is a multi-part message in MIME format.\n"
    "Hello Carl,\n"
    "the figures are attached.\n"
    "<attached file:figures.bin APPLICATION/OCTET-STREAM>");

}  // namespace

class ViewerTest : public QObject {
    Q_OBJECT

private slots:
    void layout();
    void geometry_data();
    void geometry();
    void scrollBarWhenTaller();
    void errorDisplayText_data();
    void errorDisplayText();
    void errorBox();
    void waitCursor();

    void openShowsHeaderBodyAndNames();
    void openShowsEightBitTexts();
    void byteOrderMarkIsText();
    void cancelledOpenChangesNothing();
    void secondFileReplacesAll();
    void missingFileKeepsContent();
    void endlessDeviceOpensEmpty();
    void failedParseShowsCurrentViews();

    void saveWritesDecodedBytes();
    void saveProposesSafeName_data();
    void saveProposesSafeName();
    void saveProposesTheSharedSavedNames();
    void saveWhenCloseFails();
    void cancelledSaveWritesNothing();
    void saveWithoutSelection();
    void saveToUncreatableFile();
    void saveToFullDisk();

    void commandLine();
    void startArgument();
    void droppedFile();
    void nameThatIsNotUtf8();

    void clickBelowItemsKeepsSelection();
    void enterSaves_data();
    void enterSaves();
    void windowShortcuts_data();
    void windowShortcuts();
    void focusIsVisible();
    void toolTip();
    void saveRemembersFolder();
    void contextMenu();
    void openAttachment();
    void openAskedBeforeRunnable_data();
    void openAskedBeforeRunnable();
    void saveAll();
    void qtTranslations();
    void openThatWouldBlock();
    void confirmationDefaultsToNo();
    void declaredCharsetShowsItsText();
};

void ViewerTest::layout()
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

void ViewerTest::geometry_data()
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

void ViewerTest::geometry()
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

void ViewerTest::scrollBarWhenTaller()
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
    QVERIFY(memo->columns() < 100 * word.size());
    QVERIFY(!memo->horizontalScrollBar()->isVisible());
    QVERIFY(memo->verticalScrollBar()->isVisible());
    for (int row = 0; row < memo->rowCount(); ++row)
        QVERIFY(memo->rowText(row).size() <= memo->columns() + 1);
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(memo->firstVisibleRow() + memo->visibleRowCount(), memo->rowCount());
}

void ViewerTest::errorDisplayText_data()
{
    QTest::addColumn<QByteArray>("what");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << QByteArray("Impossible d'ouvrir le fichier a.eml")
                            << QStringLiteral("Impossible d'ouvrir le fichier a.eml.");
    QTest::newRow("parenthesis") << QByteArray("Indice de liste hors limites (-1)")
                                 << QStringLiteral("Indice de liste hors limites (-1)");
    QTest::newRow("period") << QByteArray("done.") << QStringLiteral("done.");
    QTest::newRow("dash sorts before") << QByteArray("a-") << QStringLiteral("a-");
    QTest::newRow("slash sorts after") << QByteArray("dir/") << QStringLiteral("dir/.");
    QTest::newRow("8-bit last byte") << QByteArray("cr\xC3\xA9\xC3\xA9") << QStringLiteral("créé.");
    // A file name in the text is shown by the display rule, whatever its encoding.
    QTest::newRow("latin-1 file name")
        << QByteArray("Impossible d'ouvrir le fichier caf\xE9.eml")
        << QStringLiteral("Impossible d'ouvrir le fichier café.eml.");
    QTest::newRow("empty") << QByteArray() << QString();
}

void ViewerTest::errorDisplayText()
{
    QFETCH(QByteArray, what);
    QFETCH(QString, shown);
    QCOMPARE(viewer::ErrorDisplayText(std::string_view(what.constData(), what.size())), shown);
}

void ViewerTest::errorBox()
{
    QWidget parent;
    parent.show();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        seen = true;
        QCOMPARE(box->windowTitle(), QGuiApplication::applicationDisplayName());
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box->text(), QStringLiteral("Impossible de créer le fichier x."));
        box->button(QMessageBox::Ok)->click();
    });
    viewer::ShowErrorBox(&parent, QStringLiteral("Impossible de créer le fichier x."));
    QVERIFY(seen);
}

void ViewerTest::waitCursor()
{
    QVERIFY(QApplication::overrideCursor() == nullptr);
    {
        const viewer::WaitCursor wait;
        QVERIFY(QApplication::overrideCursor() != nullptr);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    QVERIFY(QApplication::overrideCursor() == nullptr);

    // Neither a good nor a failed Open leaves it behind, and no error box is shown under it.
    Harness h;
    h.Open(DataFile("report.eml"));
    h.Open(DataFile("missing.eml"));
    QCOMPARE(h.errors.size(), 1);
    QVERIFY(!h.cursorDuringError);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void ViewerTest::openShowsHeaderBodyAndNames()
{
    Harness h;
    h.Open(DataFile("report.eml"));
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.open.proposed.size(), 1);

    const QString header = h.form.Memo1->toPlainText();
    QVERIFY2(header.startsWith(kReportHeaderStart), qPrintable(header));
    QVERIFY2(header.endsWith(QStringLiteral("\nGMTDate=Tue, 02 Apr 2024 09:30:00 +0200")),
             qPrintable(header));
    QCOMPARE(header.count(u'\n'), 4);
    QCOMPARE(h.form.Memo2->toPlainText(), kReportBody);
    QCOMPARE(h.Items(), QStringList{QStringLiteral("figures.bin")});
    QCOMPARE(h.form.MimeDoc1.Source().Count(), 22);
}

// A byte-order mark that starts the body (UTF-8 bytes EF BB BF) is shown, not dropped.
void ViewerTest::byteOrderMarkIsText()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("bom.eml"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(
            "Subject: mark\r\n\r\n\xEF\xBB\xBF"
            "first line\r\n");
    }
    Harness h;
    h.Open(QFile::encodeName(file).toStdString());
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.form.Memo2->toPlainText(), QStringLiteral("\uFEFFfirst line"));
}

void ViewerTest::openShowsEightBitTexts()
{
    Harness h;
    h.Open(DataFile("second.eml"));
    QCOMPARE(h.errors, QStringList());
    const QStringList header = h.form.Memo1->toPlainText().split(u'\n');
    QVERIFY2(header.contains(QStringLiteral("FROM=René Leroux <rene@example.fr>")),
             qPrintable(header.join(u'|')));
    // The quoted-printable part is one entry whose CR LF line ends show as lines; the
    // Latin-1 and the UTF-8 part are each shown in their own encoding.
    QCOMPARE(h.form.Memo2->toPlainText(),
             QStringLiteral("Thanks Anna, the café figures look fine.\n"
                            "Prices are up 5 € this quarter.\n"
                            "\n"
                            "Reçu le tableau.\n"
                            "Grüße aus Köln\n"
                            "<attached file:summary.csv TEXT/CSV>"));
    QCOMPARE(h.Items(), QStringList{QStringLiteral("summary.csv")});

    h.Open(DataFile("names.eml"));
    QCOMPARE(h.Items().last(), QStringLiteral("résumé.txt"));
}

void ViewerTest::cancelledOpenChangesNothing()
{
    Harness h;
    h.open.answers.push_back(std::nullopt);
    h.form.Button1Click();
    QCOMPARE(h.form.Memo1->toPlainText(), QStringLiteral("Memo1"));
    QCOMPARE(h.form.Memo2->toPlainText(), QStringLiteral("Memo2"));
    QCOMPARE(h.form.ListBox1->count(), 0);

    h.Open(DataFile("report.eml"));
    const QString header = h.form.Memo1->toPlainText();
    h.open.answers.push_back(std::nullopt);
    h.form.Button1Click();
    QCOMPARE(h.open.proposed.back(), QString::fromStdString(DataFile("report.eml")));
    QCOMPARE(h.form.Memo1->toPlainText(), header);
    QCOMPARE(h.form.Memo2->toPlainText(), kReportBody);
    QCOMPARE(h.Items(), QStringList{QStringLiteral("figures.bin")});
    QCOMPARE(h.form.MimeDoc1.Source().Count(), 22);
    QCOMPARE(h.errors, QStringList());
}

void ViewerTest::secondFileReplacesAll()
{
    Harness h;
    h.Open(DataFile("report.eml"));
    h.Open(DataFile("second.eml"));
    QCOMPARE(h.errors, QStringList());
    const QString header = h.form.Memo1->toPlainText();
    QVERIFY2(header.contains(QStringLiteral("SUBJECT=Re: Quarterly figures")), qPrintable(header));
    QVERIFY(!header.contains(QStringLiteral("Carl Dahl")));
    QVERIFY(h.form.Memo2->toPlainText().startsWith(QStringLiteral("Thanks Anna")));
    QCOMPARE(h.Items(), QStringList{QStringLiteral("summary.csv")});
}

void ViewerTest::missingFileKeepsContent()
{
    Harness h;
    h.Open(DataFile("report.eml"));
    const QString header = h.form.Memo1->toPlainText();
    const std::string missing = DataFile("no such message.eml");
    h.Open(missing);
    QCOMPARE(h.errors, QStringList{QString::fromStdString("Impossible d'ouvrir le fichier " +
                                                          missing + ".")});
    QCOMPARE(h.form.Memo1->toPlainText(), header);
    QCOMPARE(h.form.Memo2->toPlainText(), kReportBody);
    QCOMPARE(h.Items(), QStringList{QStringLiteral("figures.bin")});
    QCOMPARE(h.form.MimeDoc1.Source().Count(), 22);
    QCOMPARE(h.form.MimeDoc1.Attachments().Count(), 1);
}

void ViewerTest::endlessDeviceOpensEmpty()
{
    // /dev/zero has no end; its text stops at its first byte, a zero.
    Harness h;
    h.Open(DataFile("report.eml"));
    h.Open("/dev/zero");
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.form.Memo1->toPlainText(), QString());
    QCOMPARE(h.form.Memo2->toPlainText(), QString());
    QCOMPARE(h.form.ListBox1->count(), 0);
}

void ViewerTest::failedParseShowsCurrentViews()
{
    Harness h;
    h.Open(DataFile("report.eml"));
    // A parse that fails part-way, after the header fields and the first body entry: the
    // message's own parts cannot make the parse fail, so the body list is made to.
    h.form.MimeDoc1.Body().SetOnChange([&h] {
        if (h.form.MimeDoc1.Body().Count() == 1)
            throw mimedocs::Exception("Simulated failure");
    });
    h.Open(DataFile("second.eml"));
    h.form.MimeDoc1.Body().SetOnChange({});

    QCOMPARE(h.errors, QStringList{QStringLiteral("Simulated failure.")});
    QVERIFY(h.form.Memo1->toPlainText().contains(QStringLiteral("SUBJECT=Re: Quarterly figures")));
    QCOMPARE(h.form.Memo2->toPlainText(),
             QStringLiteral("Thanks Anna, the café figures look fine.\n"
                            "Prices are up 5 € this quarter.\n"));
    // No name of the first message's attachments is left without its record.
    QCOMPARE(h.form.ListBox1->count(), h.form.MimeDoc1.Attachments().Count());
    QCOMPARE(h.form.ListBox1->count(), 0);
}

void ViewerTest::saveWritesDecodedBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("saved.bin"));
    // A longer file already there is emptied first.
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(500, 'x'));
    }
    Harness h;
    h.Open(DataFile("report.eml"));
    h.save.answers.push_back(target);
    h.save.answers.push_back(target);
    h.DoubleClickRow(0);
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.save.proposed, QStringList{QStringLiteral("figures.bin")});
    const std::string expected = FiguresBytes();
    QCOMPARE(ReadBytes(target),
             QByteArray(expected.data(), static_cast<qsizetype>(expected.size())));

    // Saving again over the same file gives the same bytes.
    h.DoubleClickRow(0);
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.save.proposed.size(), 2);
    QCOMPARE(ReadBytes(target),
             QByteArray(expected.data(), static_cast<qsizetype>(expected.size())));
}

void ViewerTest::saveProposesSafeName_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("proposed");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("directories climbed")
        << 0 << QByteArray("evil name.txt") << QByteArray("not a system file\n");
    QTest::newRow("backslashes and a tab")
        << 1 << QByteArray("runme.bat") << QByteArray("@echo off\r\n");
    QTest::newRow("parent directory alone") << 2 << QByteArray() << QByteArray("dot dot\n");
    // The name is offered as the list shows it: Latin-1 from the message, UTF-8 on disk.
    QTest::newRow("latin-1 name") << 3 << QByteArray("r\xC3\xA9sum\xC3\xA9.txt")
                                  << QByteArray("CV\n");
}

void ViewerTest::saveProposesSafeName()
{
    QFETCH(int, row);
    QFETCH(QByteArray, proposed);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("out"));
    Harness h;
    h.Open(DataFile("names.eml"));
    QCOMPARE(h.form.ListBox1->count(), 4);
    h.save.answers.push_back(target);
    h.DoubleClickRow(row);
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.save.proposed, QStringList{QString::fromUtf8(proposed)});
    QCOMPARE(ReadBytes(target), content);
}

void ViewerTest::cancelledSaveWritesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Harness h;
    h.Open(DataFile("report.eml"));
    h.save.answers.push_back(std::nullopt);
    h.DoubleClickRow(0);
    QCOMPARE(h.save.proposed, QStringList{QStringLiteral("figures.bin")});
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QVERIFY(!QFile::exists(QStringLiteral("figures.bin")));
}

void ViewerTest::saveWithoutSelection()
{
    const QString error = QStringLiteral("Indice de liste hors limites (-1)");
    Harness h;
    // On the empty list before any Open.
    h.DoubleClickEmptyArea();
    QCOMPARE(h.errors, QStringList{error});

    h.Open(DataFile("report.eml"));
    QVERIFY(h.form.ListBox1->selectedItems().isEmpty());
    h.DoubleClickEmptyArea();
    QCOMPARE(h.errors, (QStringList{error, error}));
    QVERIFY(h.save.proposed.isEmpty());
}

void ViewerTest::saveToUncreatableFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string target =
        QFile::encodeName(dir.filePath(QStringLiteral("no such folder/figures.bin"))).toStdString();
    Harness h;
    h.Open(DataFile("report.eml"));
    h.save.answers.push_back(QFile::decodeName(QByteArray::fromStdString(target)));
    h.DoubleClickRow(0);
    QCOMPARE(h.errors,
             QStringList{QString::fromStdString("Impossible de créer le fichier " + target + ".")});
}

void ViewerTest::saveToFullDisk()
{
    Harness h;
    h.Open(DataFile("report.eml"));
    const QStringList names = {h.form.ListBox1->item(0)->text()};
    h.save.answers.push_back(QStringLiteral("/dev/full"));
    h.DoubleClickRow(0);
    // The error text ends in a letter, so the display adds its period.
    QCOMPARE(h.errors, QStringList{QStringLiteral("Erreur d'écriture dans le flux.")});
    QCOMPARE(QStringList{h.form.ListBox1->item(0)->text()}, names);
    QCOMPARE(h.form.MimeDoc1.Attachments().Count(), 1);
}

void ViewerTest::commandLine()
{
    using Action = viewer::StartArguments::Action;
    const struct {
        std::vector<std::string> arguments;
        Action action;
        std::string file;
    } cases[] = {
        {{}, Action::Run, ""},
        {{"message.eml"}, Action::Run, "message.eml"},
        {{"caf\xe9.eml"}, Action::Run, "caf\xe9.eml"},
        {{"--", "-dashed.eml"}, Action::Run, "-dashed.eml"},
        {{"-"}, Action::Run, "-"},
        {{"--help"}, Action::Help, ""},
        {{"-h", "x.eml"}, Action::Help, ""},
        {{"--version"}, Action::Version, ""},
        {{"--frobnicate"}, Action::Usage, ""},
        {{"a.eml", "b.eml"}, Action::Usage, ""},
    };
    for (const auto& c : cases) {
        const viewer::StartArguments start = viewer::ReadStartArguments(c.arguments);
        QCOMPARE(start.action, c.action);
        QCOMPARE(start.file, c.file);
        QCOMPARE(start.problem.empty(), c.action != Action::Usage);
    }
    QVERIFY(viewer::HelpText().starts_with(viewer::UsageText()));
    QVERIFY(viewer::VersionText().starts_with("mimeview "));
}

void ViewerTest::startArgument()
{
    Harness h;
    h.form.OpenFile(viewer::ReadStartArguments({DataFile("report.eml")}).file);
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.form.Memo2->toPlainText(), kReportBody);
    QCOMPARE(h.Items(), QStringList{QStringLiteral("figures.bin")});
    // As if chosen in the open dialog: the dialog offers it next time.
    h.open.answers.push_back(std::nullopt);
    h.form.Button1Click();
    QCOMPARE(h.open.proposed, QStringList{QString::fromStdString(DataFile("report.eml"))});

    // A missing start file is reported like any failed Open.
    Harness missing;
    const std::string name = DataFile("absent.eml");
    missing.form.OpenFile(name);
    QCOMPARE(missing.errors,
             QStringList{QString::fromStdString("Impossible d'ouvrir le fichier " + name + ".")});
    QCOMPARE(missing.form.Memo1->toPlainText(), QStringLiteral("Memo1"));
}

void ViewerTest::droppedFile()
{
    Harness h;
    const auto drop = [](QWidget* target, const std::string& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
        data.setText(QString::fromStdString(file));
        const QPoint at(10, 10);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &dropped);
        QVERIFY(dropped.isAccepted());
        QCoreApplication::processEvents();
    };

    drop(&h.form, DataFile("report.eml"));
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.form.Memo2->toPlainText(), kReportBody);

    // Dropped on a text box, the file opens too rather than its name being pasted there.
    drop(h.form.Memo1->viewport(), DataFile("second.eml"));
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.Items(), QStringList{QStringLiteral("summary.csv")});
    QVERIFY(h.form.Memo1->toPlainText().contains(QStringLiteral("SUBJECT=Re: Quarterly figures")));

    // A drag without a local file is not taken.
    QMimeData text;
    text.setText(QStringLiteral("just text"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(&h.form, &enter);
    QVERIFY(!enter.isAccepted());
}

// A message whose file name is not UTF-8 (a Latin-1 "é") opens from the command line and
// from a drop, where a QString of its name would have lost the byte.
void ViewerTest::nameThatIsNotUtf8()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string file = QFile::encodeName(dir.path()).toStdString() + "/caf\xe9.eml";
    {
        QFile copy(QFile::decodeName(QByteArray::fromStdString(DataFile("report.eml"))));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        const QByteArray bytes = copy.readAll();
        FILE* out = std::fopen(file.c_str(), "wb");
        QVERIFY(out != nullptr);
        QCOMPARE(std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out),
                 static_cast<std::size_t>(bytes.size()));
        std::fclose(out);
    }

    Harness started;
    started.form.OpenFile(viewer::ReadStartArguments({file}).file);
    QCOMPARE(started.errors, QStringList());
    QCOMPARE(started.form.Memo2->toPlainText(), kReportBody);

    Harness dropped;
    QMimeData data;
    data.setUrls(
        {QUrl::fromEncoded("file://" + QByteArray::fromStdString(file).toPercentEncoding("/"))});
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&dropped.form, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&dropped.form, &drop);
    QCoreApplication::processEvents();
    QCOMPARE(dropped.errors, QStringList());
    QCOMPARE(dropped.form.Memo2->toPlainText(), kReportBody);
    // QTemporaryDir cannot spell this name to remove it.
    QCOMPARE(::unlink(file.c_str()), 0);
}

// The saved names of the table every front end shares: the dialog proposes each one.
void ViewerTest::saveProposesTheSharedSavedNames()
{
    Harness h;
    h.Open(SharedDataFile("saved-names.eml"));
    const auto& cases = testsupport::SavedNameCases();
    QCOMPARE(h.form.ListBox1->count(), static_cast<int>(cases.size()));
    for (int row = 0; row < static_cast<int>(cases.size()); ++row) {
        QCOMPARE(h.form.ListBox1->item(row)->text(), Utf8(cases[row].listed));
        h.save.answers.push_back(std::nullopt);
        h.DoubleClickRow(row);
        QCOMPARE(h.save.proposed.last(), Utf8(cases[row].saved));
    }
    QCOMPARE(h.errors, QStringList());
}

// Run by its own CTest entry with tests/tool/FaultyIo.cpp in front of the program: closing the
// saved file reports that its data could not be stored.
void ViewerTest::saveWhenCloseFails()
{
    if (qEnvironmentVariableIsEmpty("MIMEVIEW_FAULT_CLOSE"))
        QSKIP("runs under the file faults only");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Harness h;
    h.Open(DataFile("report.eml"));
    h.save.answers.push_back(dir.filePath(QStringLiteral("close-fails.bin")));
    h.DoubleClickRow(0);
    QCOMPARE(h.errors, QStringList{QStringLiteral("Erreur d'écriture dans le flux.")});
}

void ViewerTest::clickBelowItemsKeepsSelection()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Harness h;
    h.Open(DataFile("names.eml"));
    h.ClickRow(1);
    QCOMPARE(h.form.ListBox1->currentRow(), 1);
    h.ClickAt(h.EmptyArea());
    QCOMPARE(h.form.ListBox1->selectedItems().size(), 1);
    QCOMPARE(h.form.ListBox1->currentRow(), 1);
    // So does a drag from an item out below the items.
    QWidget* viewport = h.form.ListBox1->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {},
                      h.form.ListBox1->visualItemRect(h.form.ListBox1->item(1)).center());
    QMouseEvent drag(QEvent::MouseMove, h.EmptyArea(), viewport->mapToGlobal(h.EmptyArea()),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drag);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, h.EmptyArea());
    QCOMPARE(h.form.ListBox1->selectedItems().size(), 1);
    QCOMPARE(h.form.ListBox1->currentRow(), 1);

    // A double-click there saves the item still selected, as on an item.
    h.save.answers.push_back(dir.filePath(QStringLiteral("out")));
    h.DoubleClickEmptyArea();
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.save.proposed, QStringList{QStringLiteral("runme.bat")});
    QCOMPARE(ReadBytes(dir.filePath(QStringLiteral("out"))), QByteArray("@echo off\r\n"));
}

void ViewerTest::enterSaves_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void ViewerTest::enterSaves()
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
    h.save.answers.push_back(target);
    QTest::keyClick(h.form.ListBox1, Qt::Key(key));
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.save.proposed, QStringList{QStringLiteral("figures.bin")});
    const std::string expected = FiguresBytes();
    QCOMPARE(ReadBytes(target), QByteArray::fromStdString(expected));

    // With nothing selected the key gives the double-click's error.
    h.form.ListBox1->clearSelection();
    QTest::keyClick(h.form.ListBox1, Qt::Key(key));
    QCOMPARE(h.errors, QStringList{QStringLiteral("Indice de liste hors limites (-1)")});
}

void ViewerTest::windowShortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Ctrl+O opens") << int(Qt::Key_O) << false;
    QTest::newRow("Ctrl+Q closes") << int(Qt::Key_Q) << true;
    QTest::newRow("Ctrl+W closes") << int(Qt::Key_W) << true;
}

void ViewerTest::windowShortcuts()
{
    QFETCH(int, key);
    QFETCH(bool, closes);
    Harness h;
    QApplication::setActiveWindow(&h.form);
    QVERIFY(QTest::qWaitForWindowActive(&h.form));
    h.open.answers.push_back(QString::fromStdString(DataFile("report.eml")));
    // From any control, the text boxes included.
    h.form.Memo2->setFocus();
    QTest::keyClick(h.form.Memo2, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(h.form.isVisible(), !closes);
    QCOMPARE(h.open.proposed.size(), closes ? 0 : 1);
    if (!closes)
        QCOMPARE(h.Items(), QStringList{QStringLiteral("figures.bin")});
    if (closes)
        QCOMPARE(h.form.Memo2->toPlainText(), QStringLiteral("Memo2"));
    QCOMPARE(h.form.Button1->text(), QStringLiteral("Open"));
}

void ViewerTest::focusIsVisible()
{
    // Tab goes round the controls; each looks different with the focus than without it.
    Harness h;
    h.Open(DataFile("report.eml"));
    QApplication::setActiveWindow(&h.form);
    QVERIFY(QTest::qWaitForWindowActive(&h.form));
    h.form.Memo2->setFocus();
    for (QWidget* w :
         QList<QWidget*>{h.form.Memo1, h.form.ListBox1, h.form.Button1, h.form.Memo2}) {
        QApplication::processEvents();
        const QImage without = w->grab().toImage();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        QVERIFY2(w->hasFocus(), qPrintable(w->objectName()));
        const QImage with = w->grab().toImage();
        QVERIFY2(with != without, qPrintable(w->objectName()));
    }
}

void ViewerTest::toolTip()
{
    mimedocs::TAttachment pdf;
    pdf.ContentType = "APPLICATION/PDF";
    pdf.Data.Write(std::string(3 * 1024 * 1024 + 512 * 1024, 'x'));
    QCOMPARE(
        viewer::AttachmentToolTip(pdf),
        QStringLiteral("APPLICATION/PDF\n3.5 MiB (%1 bytes)").arg(QLocale().toString(3670016)));
    // A file cut out of plain text has no content type.
    mimedocs::TAttachment uu;
    uu.Data.Write("12345");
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
    QVERIFY(!below.isAccepted());
}

void ViewerTest::saveRemembersFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("first")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("second")));
    const QString first = dir.filePath(QStringLiteral("first"));
    const QString second = dir.filePath(QStringLiteral("second"));
    Harness h;
    h.Open(DataFile("names.eml"));
    // The first save opens where the platform chooses; each later one where the last went,
    // with the attachment's own name proposed. A cancelled or failed save moves nothing.
    h.save.answers = {first + "/a.txt", std::nullopt, second + "/missing/b.txt", second + "/c.txt",
                      second + "/d.txt"};
    for (int row : {0, 1, 2, 3, 3})
        h.DoubleClickRow(row);
    QCOMPARE(h.save.initialDirs, (QStringList{QString(), first, first, first, second}));
    QCOMPARE(h.save.proposed,
             (QStringList{QStringLiteral("evil name.txt"), QStringLiteral("runme.bat"), QString(),
                          QStringLiteral("résumé.txt"), QStringLiteral("résumé.txt")}));
    QCOMPARE(h.errors.size(), 1);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("second/d.txt"))));

    // Save All starts in that folder too, and a new window starts afresh: nothing is kept.
    h.folder.answers.push_back(std::nullopt);
    h.form.SaveAllAttachments();
    QCOMPARE(h.folder.initialDirs, QStringList{second});
    Harness fresh;
    fresh.Open(DataFile("report.eml"));
    fresh.save.answers.push_back(std::nullopt);
    fresh.DoubleClickRow(0);
    QCOMPARE(fresh.save.initialDirs, QStringList{QString()});
}

void ViewerTest::contextMenu()
{
    Harness h;
    h.Open(DataFile("names.eml"));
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
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QCOMPARE(texts(menu), (QStringList{QStringLiteral("Open"), QStringLiteral("Save As..."),
                                       QStringLiteral("Save All...")}));
    QCOMPARE(h.form.ListBox1->currentRow(), 2);
    menu->close();
    // From the keyboard's menu key, the selected item's menu.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    QApplication::sendEvent(h.form.ListBox1, &key);
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QCOMPARE(texts(menu).size(), 3);
    menu->close();

    // Below the items: only Save All; on an empty list it is off.
    std::unique_ptr<QMenu> list(h.form.NewListMenu(-1));
    QCOMPARE(texts(list.get()), QStringList{QStringLiteral("Save All...")});
    Harness empty;
    std::unique_ptr<QMenu> none(empty.form.NewListMenu(-1));
    QCOMPARE(texts(none.get()), QStringList{QStringLiteral("Save All... (off)")});

    // Save As is the double-click's command.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::unique_ptr<QMenu> onItem(h.form.NewListMenu(2));
    h.save.answers.push_back(dir.filePath(QStringLiteral("saved")));
    onItem->actions().at(1)->trigger();
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.save.proposed, QStringList{QString()});
    QCOMPARE(ReadBytes(dir.filePath(QStringLiteral("saved"))), QByteArray("dot dot\n"));
    // Open, through the desktop seam.
    onItem->actions().at(0)->trigger();
    QCOMPARE(h.opened.size(), 1);
}

void ViewerTest::openAttachment()
{
    Harness h;
    h.Open(DataFile("report.eml"));
    h.ClickRow(0);
    h.form.OpenAttachment();
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.questions, QStringList());
    QCOMPARE(h.opened.size(), 1);
    const QString path = h.opened.first().toLocalFile();
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("figures.bin"));
    QCOMPARE(ReadBytes(path), QByteArray::fromStdString(FiguresBytes()));
    // Read-only, in a folder only this user can enter.
    struct stat file {
    }, folder{};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &file), 0);
    QCOMPARE(::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder), 0);
    QCOMPARE(file.st_mode & 07777, mode_t(0400));
    QCOMPARE(folder.st_mode & 07777, mode_t(0700));

    // Opened again, it does not replace the file handed over before.
    h.form.OpenAttachment();
    QCOMPARE(h.opened.size(), 2);
    QVERIFY(h.opened.at(1) != h.opened.at(0));
    QVERIFY(QFile::exists(path));

    // The folder goes with the window that made it.
    auto other = std::make_unique<Harness>();
    other->Open(DataFile("report.eml"));
    other->ClickRow(0);
    other->form.OpenAttachment();
    QCOMPARE(other->opened.size(), 1);
    const QString otherFolder = QFileInfo(other->opened.first().toLocalFile()).absolutePath();
    QVERIFY(otherFolder != QFileInfo(path).absolutePath());
    other.reset();
    QVERIFY(!QFileInfo::exists(otherFolder));
    QVERIFY(QFile::exists(path));

    // Nothing selected: the list's index error, and nothing handed over.
    h.form.ListBox1->clearSelection();
    h.form.OpenAttachment();
    QCOMPARE(h.errors, QStringList{QStringLiteral("Indice de liste hors limites (-1)")});
    QCOMPARE(h.opened.size(), 2);
}

void ViewerTest::openAskedBeforeRunnable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("asked");
    QTest::newRow("shell script by content")
        << "notes.txt" << QByteArray("#!/bin/sh\nrm -rf ~\n") << true;
    QTest::newRow("shell script by name") << "setup.sh" << QByteArray("echo hi\n") << true;
    QTest::newRow("desktop entry")
        << "open.desktop" << QByteArray("[Desktop Entry]\nType=Application\nExec=sh\n") << true;
    QTest::newRow("ELF as pdf") << "report.pdf"
                                << QByteArray(
                                       "\x7f"
                                       "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0>\0",
                                       20)
                                << true;
    QTest::newRow("Windows program")
        << "invoice.exe" << QByteArray("MZ\x90\0\x03\0\0\0", 8) << true;
    QTest::newRow("Debian package")
        << "tool.deb" << QByteArray("!<arch>\ndebian-binary   ") << true;
    QTest::newRow("Python") << "run.py" << QByteArray("print('hi')\n") << true;
    QTest::newRow("PDF") << "report.pdf" << QByteArray("%PDF-1.4\n%\xe2\xe3\n") << false;
    QTest::newRow("PNG") << "photo.png" << QByteArray("\x89PNG\r\n\x1a\n", 8) << false;
    QTest::newRow("HTML") << "page.html" << QByteArray("<html><body>hi</body></html>\n") << false;
}

void ViewerTest::openAskedBeforeRunnable()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, asked);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A message with the one attachment.
    const QString message = dir.filePath(QStringLiteral("m.eml"));
    {
        QFile f(message);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(
            "Subject: t\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
            "Content-Type: application/octet-stream; name=\"" +
            name.toUtf8() +
            "\"\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\n" +
            content.toBase64() + "\r\n--b--\r\n");
    }
    Harness h;
    h.Open(Bytes(message));
    QCOMPARE(h.errors, QStringList());
    h.ClickRow(0);
    // Asked, answered no (the default): nothing is opened.
    h.form.OpenAttachment();
    QCOMPARE(h.questions.size(), asked ? 1 : 0);
    QCOMPARE(h.opened.size(), asked ? 0 : 1);
    if (!asked)
        return;
    QVERIFY2(h.questions.first().contains(name), qPrintable(h.questions.first()));
    // Answered yes: it is handed over.
    h.answerYes = true;
    h.form.OpenAttachment();
    QCOMPARE(h.questions.size(), 2);
    QCOMPARE(h.opened.size(), 1);
    QCOMPARE(ReadBytes(h.opened.first().toLocalFile()), content);
    QCOMPARE(h.errors, QStringList());
}

void ViewerTest::saveAll()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A file already there is never replaced: the attachment of that name gets a number.
    {
        QFile taken(dir.filePath(QStringLiteral("runme.bat")));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.write("mine");
    }
    Harness h;
    h.Open(DataFile("names.eml"));
    h.folder.answers.push_back(dir.path());
    h.form.SaveAllAttachments();
    QCOMPARE(h.errors, QStringList());
    QDir folder(dir.path());
    QStringList written = folder.entryList(QDir::Files);
    written.sort();
    QStringList expected{QStringLiteral("attachment-3"), QStringLiteral("evil name.txt"),
                         QStringLiteral("résumé.txt"), QStringLiteral("runme-1.bat"),
                         QStringLiteral("runme.bat")};
    expected.sort();
    QCOMPARE(written, expected);
    QCOMPARE(ReadBytes(folder.filePath(QStringLiteral("runme.bat"))), QByteArray("mine"));
    QCOMPARE(ReadBytes(folder.filePath(QStringLiteral("runme-1.bat"))),
             QByteArray("@echo off\r\n"));
    QCOMPARE(ReadBytes(folder.filePath(QStringLiteral("résumé.txt"))), QByteArray("CV\n"));

    // Cancelled: nothing written. Into a folder that cannot be written: the first error.
    h.folder.answers.push_back(std::nullopt);
    h.form.SaveAllAttachments();
    QCOMPARE(h.errors, QStringList());
    const QString missing = dir.filePath(QStringLiteral("no such folder"));
    h.folder.answers.push_back(missing);
    h.form.SaveAllAttachments();
    QCOMPARE(h.errors.size(), 1);
    QCOMPARE(h.errors.first(), QStringLiteral("Impossible d'ouvrir le fichier %1.").arg(missing));
}

void ViewerTest::qtTranslations()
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

void ViewerTest::openThatWouldBlock()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string fifo = Bytes(dir.filePath(QStringLiteral("pipe.eml")));
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    const QStringList error{QString::fromStdString("Impossible d'ouvrir le fichier " + fifo + ".")};
    Harness h;
    h.Open(DataFile("report.eml"));
    // A FIFO without a writer: the Open fails, and the window shows what it showed.
    h.Open(fifo);
    QCOMPARE(h.errors, error);
    QCOMPARE(h.Items(), QStringList{QStringLiteral("figures.bin")});
    // With a writer that writes nothing: the same, once the wait for data runs out.
    const int silent = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(silent >= 0);
    h.Open(fifo);
    ::close(silent);
    QCOMPARE(h.errors, error + error);

    // A pipe that its writer fills, as a process substitution given as the start argument
    // hands over: it opens, also when the data comes a moment later.
    const QByteArray message = ReadBytes(QString::fromStdString(DataFile("second.eml")));
    int ends[2];
    QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const qsizetype half = message.size() / 2;
        (void)!::write(ends[1], message.constData(), half);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        (void)!::write(ends[1], message.constData() + half, message.size() - half);
        ::close(ends[1]);
    });
    h.form.OpenFile("/dev/fd/" + std::to_string(ends[0]));
    writer.join();
    ::close(ends[0]);
    QCOMPARE(h.errors.size(), 2);
    QCOMPARE(h.Items(), QStringList{QStringLiteral("summary.csv")});
}

void ViewerTest::confirmationDefaultsToNo()
{
    // The window's own question (not the tests' seam): Enter takes its default, No.
    TForm1 form;
    form.show();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        seen = true;
        QCOMPARE(box->text(), QStringLiteral("Run it?"));
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        QTest::keyClick(box, Qt::Key_Return);
    });
    QVERIFY(!form.Confirm(QStringLiteral("Run it?")));
    QVERIFY(seen);
}

// A koi8-r message (the component's fixture): subject, and text in 8bit, quoted-printable
// and base64, all in Cyrillic; the attached copy keeps its koi8-r bytes.
void ViewerTest::declaredCharsetShowsItsText()
{
    Harness h;
    h.Open(DataFile("../../data/charset-koi8-r.eml"));
    QCOMPARE(h.errors, QStringList());
    QVERIFY2(h.form.Memo1->toPlainText().contains(QStringLiteral("\nSUBJECT=Отчёт за март\n")),
             qPrintable(h.form.Memo1->toPlainText()));
    const QString text =
        QStringLiteral("Это сообщение в кодировке KOI8-R.\nВторая строка: ёлка, щётка.\n");
    QCOMPARE(h.form.Memo2->toPlainText(),
             text + text + QStringLiteral("\n") + text +
                 QStringLiteral("\n<attached file:original.txt TEXT/PLAIN>"));
    QCOMPARE(h.Items(), QStringList{QStringLiteral("original.txt")});
    QCOMPARE(h.form.MimeDoc1.GetAttachment(0).Data.Bytes().substr(0, 3),
             std::string_view("\xfc\xd4\xcf"));
}

int main(int argc, char* argv[])
{
    // The DATE value is local time in the user's format: pin both.
    setenv("TZ", "UTC", 1);
    setenv("LC_ALL", "C", 1);
    tzset();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mimeview"));
    ViewerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_viewer.moc"
