// Open of an attachment in the desktop's application, and the question before a runnable one.
#include <memory>

#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "ViewerHarness.h"

using viewer::TForm1;
using namespace viewer_test;

class OpenAttachmentTest : public QObject {
    Q_OBJECT

private slots:
    void openAttachment();
    void openAskedBeforeRunnable_data();
    void openAskedBeforeRunnable();
    void confirmationDefaultsToNo();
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

VIEWER_TEST_MAIN(OpenAttachmentTest)

#include "test_open_attachment.moc"
