// Open of an attachment in the desktop's application, and the question before a runnable one.
#include <csignal>
#include <memory>

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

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

// Points the temporary folder (TMPDIR) elsewhere for its lifetime.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const QString& path) : saved_(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~TemporaryFolder() { qputenv("TMPDIR", saved_); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

private:
    QByteArray saved_;
};

}  // namespace

class OpenAttachmentTest : public QObject {
    Q_OBJECT

private slots:
    void openAttachment();
    void openAskedBeforeRunnable_data();
    void openAskedBeforeRunnable();
    void confirmationDefaultsToNo();
    void staleFoldersRemovedAtStart();
    void signalRemovesTheFolder_data();
    void signalRemovesTheFolder();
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
        QFile file(path + QStringLiteral("/left.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("left behind");
        file.close();
        if (lock) {
            QFile lockFile(path + QStringLiteral("/.lock"));
            QVERIFY(lockFile.open(QIODevice::WriteOnly));
        }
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

VIEWER_TEST_MAIN(OpenAttachmentTest)

#include "test_open_attachment.moc"
