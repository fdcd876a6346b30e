// Open: a message chosen in the open dialog or named at start, shown in the window; the
// errors of a failed Open and how they are shown.
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "CommandLine.h"
#include "ViewerHarness.h"

using namespace viewer_test;

class OpenTest : public QObject {
    Q_OBJECT

private slots:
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
    void endlessDeviceFailsToOpen();
    void failedParseShowsCurrentViews();
    void commandLine();
    void startArgument();
    void openThatWouldBlock();
    void declaredCharsetShowsItsText();
    void zeroBytesShowAsTheirPicture();
    void titleNamesTheFile();
};

void OpenTest::errorDisplayText_data()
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

void OpenTest::errorDisplayText()
{
    QFETCH(QByteArray, what);
    QFETCH(QString, shown);
    QCOMPARE(viewer::ErrorDisplayText(std::string_view(what.constData(), what.size())), shown);
}

void OpenTest::errorBox()
{
    QWidget parent;
    parent.show();
    AnswerMessageBox(
        [&] { viewer::ShowErrorBox(&parent, QStringLiteral("Impossible de créer le fichier x.")); },
        [](QMessageBox& box) {
            QCOMPARE(box.windowTitle(), QGuiApplication::applicationDisplayName());
            QCOMPARE(box.icon(), QMessageBox::Critical);
            QCOMPARE(box.standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
            QCOMPARE(box.text(), QStringLiteral("Impossible de créer le fichier x."));
            box.button(QMessageBox::Ok)->click();
        });
}

void OpenTest::waitCursor()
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

void OpenTest::openShowsHeaderBodyAndNames()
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

void OpenTest::openShowsEightBitTexts()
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

// A byte-order mark that starts the body (UTF-8 bytes EF BB BF) is shown, not dropped.
void OpenTest::byteOrderMarkIsText()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("bom.eml"));
    QVERIFY(WriteBytes(file,
                       "Subject: mark\r\n\r\n\xEF\xBB\xBF"
                       "first line\r\n"));
    Harness h;
    h.Open(QFile::encodeName(file).toStdString());
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.form.Memo2->toPlainText(), QStringLiteral("\uFEFFfirst line"));
}

void OpenTest::cancelledOpenChangesNothing()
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

void OpenTest::secondFileReplacesAll()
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

void OpenTest::missingFileKeepsContent()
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

void OpenTest::endlessDeviceFailsToOpen()
{
    // /dev/zero has no end: it fails to open at once, and the message shown stays.
    Harness h;
    h.Open(DataFile("report.eml"));
    const QString header = h.form.Memo1->toPlainText();
    h.Open("/dev/zero");
    QCOMPARE(h.errors, QStringList{QStringLiteral("Impossible d'ouvrir le fichier /dev/zero.")});
    QCOMPARE(h.form.Memo1->toPlainText(), header);
    QCOMPARE(h.form.Memo2->toPlainText(), kReportBody);
    QCOMPARE(h.Items(), QStringList{QStringLiteral("figures.bin")});
}

void OpenTest::failedParseShowsCurrentViews()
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

void OpenTest::commandLine()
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

void OpenTest::startArgument()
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

void OpenTest::openThatWouldBlock()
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

// A koi8-r message (the component's fixture): subject, and text in 8bit, quoted-printable
// and base64, all in Cyrillic; the attached copy keeps its koi8-r bytes.
void OpenTest::declaredCharsetShowsItsText()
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

// A zero byte is text: it shows as U+2400 in the boxes and the list, and the parts after a
// binary part that holds one are read; the saved bytes keep it.
void OpenTest::zeroBytesShowAsTheirPicture()
{
    Harness h;
    h.Open(DataFile("../../data/load-zero-bytes.eml"));
    QCOMPARE(h.errors, QStringList());
    QVERIFY2(h.form.Memo1->toPlainText().contains(
                 QStringLiteral("\nSUBJECT=Zero\u2400byte in the subject\n")),
             qPrintable(h.form.Memo1->toPlainText()));
    QCOMPARE(h.form.Memo2->toPlainText(),
             QStringLiteral("Text with a zero\u2400byte, and the parts after it are read.\n"
                            "<attached file:z\u2400ro.bin APPLICATION/OCTET-STREAM>\n"
                            "The last part.\n<attached file:after.pdf APPLICATION/PDF>"));
    QCOMPARE(h.Items(),
             (QStringList{QStringLiteral("z\u2400ro.bin"), QStringLiteral("after.pdf")}));
    QCOMPARE(h.form.MimeDoc1.GetAttachment(0).Data.Bytes().substr(0, 4),
             std::string_view("\0\x01\x02\0", 4));
}

// "Form1" stays in the title for scripts that look for it; after an Open, the file's name
// follows, by the display rule when it is not UTF-8. A failed Open leaves the title as it was.
void OpenTest::titleNamesTheFile()
{
    Harness h;
    QCOMPARE(h.form.windowTitle(), QStringLiteral("Form1"));
    h.Open(DataFile("report.eml"));
    QCOMPARE(h.form.windowTitle(), QStringLiteral("Form1 — report.eml"));
    h.Open(DataFile("absent.eml"));
    QCOMPARE(h.errors.size(), 1);
    QCOMPARE(h.form.windowTitle(), QStringLiteral("Form1 — report.eml"));
    QCOMPARE(viewer::WindowTitle("/mail/caf\xe9.eml"), QStringLiteral("Form1 — café.eml"));
    QCOMPARE(viewer::WindowTitle("r\xc3\xa9sum\xc3\xa9.eml"), QStringLiteral("Form1 — résumé.eml"));
    QCOMPARE(viewer::WindowTitle("/dev/fd/63"), QStringLiteral("Form1 — 63"));
    QCOMPARE(viewer::WindowTitle("mail/Maildir//"), QStringLiteral("Form1 — Maildir"));
    QCOMPARE(viewer::WindowTitle("/"), QStringLiteral("Form1"));
}

VIEWER_TEST_MAIN(OpenTest)

#include "test_open.moc"
