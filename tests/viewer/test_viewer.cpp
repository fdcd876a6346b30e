// The viewer window, driven offscreen with scripted file dialogs and an observed error display.
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "CommandLine.h"
#include "NameCases.h"
#include "Unit1.h"

namespace {

using viewer::TForm1;

std::string DataFile(const char* name)
{
    return std::string(VIEWER_TEST_DATA_DIR) + "/" + name;
}

// A fixture shared with the component's and mimedump's tests.
std::string SharedDataFile(const char* name)
{
    return std::string(TEST_DATA_DIR) + "/" + name;
}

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

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// What the user does in one dialog: each run takes the next answer; nullopt cancels.
struct DialogScript {
    std::deque<std::optional<QString>> answers;
    QStringList proposed;  // the name the dialog held when it was run
};

class ScriptedDialog final : public viewer::FileDialog {
public:
    explicit ScriptedDialog(DialogScript& script) : script_(script) {}

    bool Execute() override
    {
        script_.proposed.push_back(fileName_);
        if (script_.answers.empty())
            return false;
        const auto answer = script_.answers.front();
        script_.answers.pop_front();
        if (!answer)
            return false;
        fileName_ = *answer;
        return true;
    }
    QString FileName() const override { return fileName_; }
    void SetFileName(const QString& fileName) override { fileName_ = fileName; }

private:
    DialogScript& script_;
    QString fileName_;
};

// A shown window whose dialogs are scripted and whose errors are collected.
struct Harness {
    TForm1 form;
    DialogScript open;
    DialogScript save;
    QStringList errors;
    bool cursorDuringError = false;

    Harness()
    {
        form.OpenDialog1 = std::make_unique<ScriptedDialog>(open);
        form.SaveDialog1 = std::make_unique<ScriptedDialog>(save);
        form.ShowError = [this](const QString& text) {
            errors.append(text);
            cursorDuringError = cursorDuringError || QApplication::overrideCursor() != nullptr;
        };
        form.show();
    }

    void Open(const std::string& fileName)
    {
        open.answers.push_back(QFile::decodeName(QByteArray::fromStdString(fileName)));
        form.Button1Click();
    }

    void DoubleClickRow(int row)
    {
        QListWidgetItem* item = form.ListBox1->item(row);
        QVERIFY(item != nullptr);
        DoubleClickAt(form.ListBox1->visualItemRect(item).center());
    }

    // A double-click below the last item, where no item is.
    void DoubleClickEmptyArea()
    {
        const QPoint at(5, form.ListBox1->viewport()->height() - 3);
        QVERIFY(form.ListBox1->itemAt(at) == nullptr);
        DoubleClickAt(at);
    }

    // As a mouse delivers it: the first click, then the second press as a double-click.
    void DoubleClickAt(QPoint at)
    {
        QTest::mouseClick(form.ListBox1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(form.ListBox1->viewport(), Qt::LeftButton, {}, at);
    }

    QStringList Items() const
    {
        QStringList items;
        for (int i = 0; i < form.ListBox1->count(); ++i)
            items.append(form.ListBox1->item(i)->text());
        return items;
    }
};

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
    void errorDisplayText_data();
    void errorDisplayText();
    void errorBox();
    void waitCursor();

    void openShowsHeaderBodyAndNames();
    void openShowsEightBitTexts();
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
    QCOMPARE(f.Button1->geometry(), QRect(8, 8, 75, 25));
    QCOMPARE(f.ListBox1->geometry(), QRect(8, 248, 497, 65));
    QCOMPARE(f.ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(f.ListBox1->count(), 0);

    const QString fixedFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    const struct {
        QPlainTextEdit* memo;
        const char* text;
        QRect geometry;
    } memos[] = {{f.Memo1, "Memo1", QRect(8, 40, 497, 65)},
                 {f.Memo2, "Memo2", QRect(8, 112, 497, 129)}};
    for (const auto& m : memos) {
        QCOMPARE(m.memo->objectName(), QString::fromLatin1(m.text));
        QCOMPARE(m.memo->toPlainText(), QString::fromLatin1(m.text));
        QCOMPARE(m.memo->geometry(), m.geometry);
        QCOMPARE(m.memo->font().family(), fixedFamily);
        QCOMPARE(m.memo->font().pixelSize(), 11);
        // fontconfig does not flag every monospaced face as fixed pitch: measure instead.
        const QFontMetrics metrics(m.memo->font());
        QCOMPARE(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'W'));
        QCOMPARE(m.memo->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(m.memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(m.memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(m.memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(!m.memo->isReadOnly());
    }

    // Tab order: the widgets that take focus by Tab, in the window's focus chain.
    QList<QWidget*> order;
    QWidget* w = f.Memo1;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&f) && w != &f)
            order.append(w);
        w = w->nextInFocusChain();
    } while (w != f.Memo1);
    QCOMPARE(order, (QList<QWidget*>{f.Memo1, f.ListBox1, f.Button1, f.Memo2}));

    f.resize(800, 600);
    QCOMPARE(f.Memo2->geometry(), QRect(8, 112, 497, 129));
    QCOMPARE(f.ListBox1->geometry(), QRect(8, 248, 497, 65));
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
    QTest::newRow("latin-1 file name") << QByteArray("Impossible d'ouvrir le fichier caf\xE9.eml")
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
    QCOMPARE(h.errors,
             QStringList{QString::fromStdString("Impossible d'ouvrir le fichier " + missing + ".")});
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
    QCOMPARE(ReadBytes(target), QByteArray(expected.data(), static_cast<qsizetype>(expected.size())));

    // Saving again over the same file gives the same bytes.
    h.DoubleClickRow(0);
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.save.proposed.size(), 2);
    QCOMPARE(ReadBytes(target), QByteArray(expected.data(), static_cast<qsizetype>(expected.size())));
}

void ViewerTest::saveProposesSafeName_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("proposed");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("directories climbed") << 0 << QByteArray("evil name.txt")
                                         << QByteArray("not a system file\n");
    QTest::newRow("backslashes and a tab") << 1 << QByteArray("runme.bat")
                                           << QByteArray("@echo off\r\n");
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
    data.setUrls({QUrl::fromEncoded(
        "file://" + QByteArray::fromStdString(file).toPercentEncoding("/"))});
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
