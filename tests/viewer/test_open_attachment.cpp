// Open of an attachment in the desktop's application, and the question before a runnable one.
#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "PrivateFolder.h"
#include "ViewerHarness.h"

using viewer::TForm1;
using namespace viewer_test;

namespace {

// The names in `folder`, sorted, but for Qt's runtime folder (made in TMPDIR when
// XDG_RUNTIME_DIR is unset).
QStringList Entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.removeIf([](const QString& name) { return name.startsWith(QStringLiteral("runtime-")); });
    names.sort();
    return names;
}

}  // namespace

class OpenAttachmentTest : public QObject {
    Q_OBJECT

private slots:
    void openAttachment();
    void openAskedBeforeRunnable_data();
    void openAskedBeforeRunnable();
    void confirmationDefaultsToNo();
    void unusableTemporaryFolderFallsBackToTheSystemOne();
    void attachedMessageOpensInANewWindow();
    void staleFoldersRemovedAtStart();
    void signalRemovesTheFolder_data();
    void signalRemovesTheFolder();
    void signalStopsAMailboxIndex();
};

void OpenAttachmentTest::openAttachment()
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

void OpenAttachmentTest::openAskedBeforeRunnable_data()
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
    // What Windows, Wine, Java or Android run or install, by name whatever the bytes, and a
    // script of any interpreter.
    for (const char* runnable :
         {"run.bat", "RUN.CMD", "link.lnk", "app.jar", "start.jnlp", "setup.ps1", "page.hta",
          "job.wsf", "keys.reg", "saver.scr", "old.pif", "tool.com", "gui.pyw", "app.apk",
          "app.appx", "app.msix"})
        QTest::newRow(runnable) << runnable << QByteArray("plain words\n") << true;
    QTest::newRow("env -S script")
        << "notes.txt" << QByteArray("#!/usr/bin/env -S python3 -u\nprint(1)\n") << true;
    QTest::newRow("odd interpreter") << "data" << QByteArray("#!/opt/x/bin/run\n") << true;
    QTest::newRow("comment") << "notes.txt" << QByteArray("# not a script\n") << false;
    QTest::newRow("look-alike") << "combat.txt" << QByteArray("words\n") << false;
    QTest::newRow("PDF") << "report.pdf" << QByteArray("%PDF-1.4\n%\xe2\xe3\n") << false;
    QTest::newRow("PNG") << "photo.png" << QByteArray("\x89PNG\r\n\x1a\n", 8) << false;
    QTest::newRow("HTML") << "page.html" << QByteArray("<html><body>hi</body></html>\n") << false;
}

void OpenAttachmentTest::openAskedBeforeRunnable()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, asked);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A message with the one attachment.
    const QString message = dir.filePath(QStringLiteral("m.eml"));
    QVERIFY(WriteBytes(message,
                       "Subject: t\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                       "Content-Type: application/octet-stream; name=\"" +
                           name.toUtf8() +
                           "\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\n" +
                           content.toBase64() + "\r\n--b--\r\n"));
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const TemporaryFolder folder(temporary.path());
    Harness h;
    h.Open(Bytes(message));
    QCOMPARE(h.errors, QStringList());
    h.ClickRow(0);
    // Asked, answered no (the default): nothing is opened, nor written anywhere.
    h.form.OpenAttachment();
    QCOMPARE(h.questions.size(), asked ? 1 : 0);
    QCOMPARE(h.opened.size(), asked ? 0 : 1);
    if (!asked)
        return;
    QVERIFY2(h.questions.first().contains(name), qPrintable(h.questions.first()));
    for (const QString& entry : Entries(temporary.path()))
        QCOMPARE(Entries(temporary.filePath(entry)), QStringList{QStringLiteral(".lock")});
    // Answered yes: it is handed over.
    h.answerYes = true;
    h.form.OpenAttachment();
    QCOMPARE(h.questions.size(), 2);
    QCOMPARE(h.opened.size(), 1);
    QCOMPARE(ReadBytes(h.opened.first().toLocalFile()), content);
    QCOMPARE(h.errors, QStringList());
}

// A TMPDIR that is missing, a file, relative or empty: the private folder goes into the
// system's temporary folder, never into the current one.
void OpenAttachmentTest::unusableTemporaryFolderFallsBackToTheSystemOne()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("a-file"));
    QVERIFY(WriteBytes(file));
    const QString current = QDir::currentPath();
    const QString here = dir.filePath(QStringLiteral("here"));
    QVERIFY(QDir().mkdir(here));
    QVERIFY(QDir::setCurrent(here));
    for (const QString& tmpdir : {dir.filePath(QStringLiteral("missing")), file,
                                  QStringLiteral("relative"), QStringLiteral(".")}) {
        const TemporaryFolder folder(tmpdir);
        Harness h;
        h.Open(DataFile("report.eml"));
        h.ClickRow(0);
        h.form.OpenAttachment();
        QCOMPARE(h.errors, QStringList());
        QCOMPARE(h.opened.size(), 1);
        const QFileInfo opened(h.opened.first().toLocalFile());
        QCOMPARE(QFileInfo(opened.absolutePath()).absolutePath(), QStringLiteral(P_tmpdir));
        QCOMPARE(Entries(here), QStringList());
    }
    QVERIFY(QDir::setCurrent(current));
}

void OpenAttachmentTest::confirmationDefaultsToNo()
{
    // The window's own question (not the tests' seam): Enter takes its default, No.
    TForm1 form;
    form.show();
    bool yes = true;
    AnswerMessageBox([&] { yes = form.Confirm(QStringLiteral("Run it?")); },
                     [](QMessageBox& box) {
                         QCOMPARE(box.text(), QStringLiteral("Run it?"));
                         QCOMPARE(box.defaultButton(), box.button(QMessageBox::No));
                         QTest::keyClick(&box, Qt::Key_Return);
                     });
    QVERIFY(!yes);
}

// An attached message opens in a new window of this program, never through the desktop, with
// the window's features (its own attachments open from there); closing that window closes
// only it, closing the first ends the program and takes every other window with it.
void OpenAttachmentTest::attachedMessageOpensInANewWindow()
{
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    auto h = std::make_unique<Harness>();
    h->Open(DataFile("forwarded.eml"));
    QCOMPARE(h->Items(), QStringList{QStringLiteral("figures mail.eml")});
    h->ClickRow(0);
    h->form.OpenAttachment();
    QCOMPARE(h->errors, QStringList());
    QCOMPARE(h->opened, QList<QUrl>());
    QList<TForm1*> windows = h->form.findChildren<TForm1*>();
    QCOMPARE(windows.size(), 1);
    TForm1* second = windows.first();
    QVERIFY(second->isWindow());
    QVERIFY(second->isVisible());
    QCOMPARE(second->windowTitle(), QStringLiteral("Form1 — figures mail.eml"));
    QVERIFY2(second->Memo1->toPlainText().contains(QStringLiteral("SUBJECT=Quarterly figures")),
             qPrintable(second->Memo1->toPlainText()));
    QCOMPARE(second->Memo2->toPlainText(), QStringLiteral("Hello Carl,\nthe notes are attached.\n"
                                                          "<attached file:notes.txt TEXT/PLAIN>"));
    QCOMPARE(second->ListBox1->count(), 1);
    second->ListBox1->setCurrentRow(0);
    second->OpenAttachment();
    QCOMPARE(h->opened.size(), 1);
    QCOMPARE(ReadBytes(h->opened.first().toLocalFile()), QByteArray("First quarter: up.\r\n"));

    // Opened twice, the message has two windows; closing one leaves the program running
    // (the event loop runs on until told otherwise) and the others open.
    h->form.OpenAttachment();
    QCOMPARE(h->form.findChildren<TForm1*>().size(), 2);
    QTimer::singleShot(0, second, [second] { QVERIFY(second->close()); });
    QTimer::singleShot(300, [] { QCoreApplication::exit(7); });
    QCOMPARE(QApplication::exec(), 7);
    QCOMPARE(h->form.findChildren<TForm1*>().size(), 1);
    QVERIFY(h->form.isVisible());
    QCOMPARE(lastClosed.count(), 0);

    // Closing the first window ends the program, the other window still open; the others go
    // with the first.
    QPointer<TForm1> other = h->form.findChildren<TForm1*>().first();
    QVERIFY(other->isVisible());
    QTimer::singleShot(0, &h->form, [&h] { QVERIFY(h->form.close()); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(9); });
    guard.start(5000);
    QCOMPARE(QApplication::exec(), 0);
    guard.stop();
    QCOMPARE(lastClosed.count(), 1);
    h.reset();
    QVERIFY(other.isNull());
}

// At start, the private folders that killed runs left (their lock free) go, with what is in
// them; a running window's folder, another user's or a loose one, a link and what a link
// inside points to stay.
void OpenAttachmentTest::staleFoldersRemovedAtStart()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString root = temporary.path();
    const auto makeFolder = [&](const char* name, mode_t mode, bool lock) {
        const QString path = root + u'/' + QLatin1String(name);
        QVERIFY(QDir().mkdir(path));
        QVERIFY(WriteBytes(path + QStringLiteral("/left.bin"), "left behind"));
        if (lock)
            QVERIFY(WriteBytes(path + QStringLiteral("/.lock")));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    makeFolder("mimeview-stale1", 0700, true);
    makeFolder("mimeview-loose1", 0755, true);
    makeFolder("mimeview-nolock", 0700, false);
    makeFolder("outside", 0700, true);
    // A link inside a stale folder, to a file outside it, goes as a link only.
    QVERIFY(QFile::link(root + QStringLiteral("/outside/left.bin"),
                        root + QStringLiteral("/mimeview-stale1/link.bin")));
    // A link named like a private folder, to a folder that looks stale, is not followed.
    QVERIFY(
        QFile::link(root + QStringLiteral("/outside"), root + QStringLiteral("/mimeview-link01")));
    {
        const TemporaryFolder folder(root);
        Harness running;
        running.Open(DataFile("report.eml"));
        running.ClickRow(0);
        running.form.OpenAttachment();
        QCOMPARE(running.opened.size(), 1);
        const QString live = QFileInfo(running.opened.first().toLocalFile()).absolutePath();

        viewer::RemoveStalePrivateFolders(Bytes(root), "mimeview");
        QStringList kept{QStringLiteral("mimeview-link01"), QStringLiteral("mimeview-loose1"),
                         QStringLiteral("mimeview-nolock"), QFileInfo(live).fileName(),
                         QStringLiteral("outside")};
        kept.sort();
        QCOMPARE(Entries(root), kept);
        QCOMPARE(Entries(live),
                 (QStringList{QStringLiteral(".lock"), QStringLiteral("figures.bin")}));
        QCOMPARE(ReadBytes(root + QStringLiteral("/outside/left.bin")), QByteArray("left behind"));
    }
    // Once the window is gone, so is its folder.
    QCOMPARE(Entries(root).size(), 4);
}

void OpenAttachmentTest::signalRemovesTheFolder_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// A window ended by a signal (kill, Ctrl+C in its terminal, a logout) removes its private
// folder as a normal close does; run as a child process.
void OpenAttachmentTest::signalRemovesTheFolder()
{
    QFETCH(int, signal);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(SIGNAL_CHILD_PATH),
                {QString::fromStdString(DataFile("report.eml"))});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForReadyRead(10000));
    const QString folder = QString::fromLocal8Bit(child.readLine()).trimmed();
    QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
    QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(temporary.path()).canonicalFilePath());
    QVERIFY(QFile::exists(folder + QStringLiteral("/figures.bin")));
    QCOMPARE(::kill(static_cast<pid_t>(child.processId()), signal), 0);
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(Entries(temporary.path()), QStringList());
}

// A signal while a mailbox is indexed (outside the event loop it quits) stops the index at
// once, and the program ends.
void OpenAttachmentTest::signalStopsAMailboxIndex()
{
    QProcess child;
    child.start(QStringLiteral(SIGNAL_CHILD_PATH),
                {QString::fromStdString(SharedDataFile("mailbox-list-archive.mbox")),
                 QStringLiteral("--signal-in-index")});
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed(), QStringLiteral("1"));
}

VIEWER_TEST_MAIN(OpenAttachmentTest)

#include "test_open_attachment.moc"
