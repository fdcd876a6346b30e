// Mailboxes in the window: an mbox or a Maildir opens on its first message with "1 / N",
// Previous and Next (and Ctrl+Page Down, Ctrl+Page Up) move through it, and every command
// works on the message shown; a long index can be cancelled; a mailbox is never written.
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <unistd.h>
#include <string>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>

#include "SourceWindow.h"
#include "ViewerHarness.h"

using namespace viewer_test;

namespace {

const std::string kArchive = SharedDataFile("mailbox-list-archive.mbox");

QString Subject(const Harness& h)
{
    for (const QString& line : h.form.Memo1->toPlainText().split(u'\n'))
        if (line.startsWith(QStringLiteral("SUBJECT=")))
            return line.mid(8);
    return {};
}

// What the top row says: the message's number, and which buttons may be pressed.
QString Navigation(const Harness& h)
{
    if (!h.form.MessageNumber->isVisible())
        return QStringLiteral("hidden");
    return h.form.MessageNumber->text() + (h.form.PreviousButton->isEnabled() ? " <" : "") +
           (h.form.NextButton->isEnabled() ? " >" : "");
}

}  // namespace

class MailboxTest : public QObject {
    Q_OBJECT

private slots:
    void buttonsAndKeysMoveThroughTheMessages();
    void commandsWorkOnTheMessageShown();
    void aPlainFileOrOneMessageHidesTheNavigation();
    void maildirAndAMessageThatVanished();
    void aLongIndexShowsProgressAndCanBeCancelled();
    void theOpenDialogTakesAMaildir();
    void aMailboxThroughAPipe();
    void aMaildirWhoseFirstMessageVanished();
    void aLongCountIsShownWhole();
};

void MailboxTest::buttonsAndKeysMoveThroughTheMessages()
{
    const QByteArray before = ReadBytes(Utf8(kArchive));
    const QDateTime modified = QFileInfo(Utf8(kArchive)).lastModified();
    Harness h;
    QApplication::setActiveWindow(&h.form);
    QVERIFY(QTest::qWaitForWindowActive(&h.form));
    h.Open(kArchive);
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(Navigation(h), QStringLiteral("1 / 3 >"));
    QCOMPARE(Subject(h), QStringLiteral("Release notes for 2.4"));
    // Beside Open, in the top row.
    QCOMPARE(h.form.PreviousButton->geometry().top(), h.form.Button1->geometry().top());
    QVERIFY(h.form.PreviousButton->geometry().left() > h.form.Button1->geometry().right());
    QVERIFY(h.form.MessageNumber->geometry().left() > h.form.PreviousButton->geometry().right());
    QVERIFY(h.form.NextButton->geometry().left() > h.form.MessageNumber->geometry().right());

    h.form.NextButton->click();
    QCOMPARE(Navigation(h), QStringLiteral("2 / 3 < >"));
    QCOMPARE(h.Items(), QStringList{QStringLiteral("minutes.pdf")});
    // The keys work wherever the focus is, a text box included.
    h.form.Memo2->setFocus();
    QTest::keyClick(h.form.Memo2, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(Navigation(h), QStringLiteral("3 / 3 <"));
    QCOMPARE(Subject(h), QStringLiteral("Re: Release notes for 2.4"));
    QCOMPARE(h.Items(), QStringList());
    QTest::keyClick(h.form.Memo2, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(Navigation(h), QStringLiteral("3 / 3 <"));
    QTest::keyClick(&h.form, Qt::Key_PageUp, Qt::ControlModifier);
    QTest::keyClick(&h.form, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(Navigation(h), QStringLiteral("1 / 3 >"));
    QTest::keyClick(&h.form, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(Navigation(h), QStringLiteral("1 / 3 >"));
    QVERIFY(h.form.Memo2->toPlainText().contains(QStringLiteral("\nFrom the changelog alone")));
    QCOMPARE(h.errors, QStringList());

    QCOMPARE(ReadBytes(Utf8(kArchive)), before);
    QCOMPARE(QFileInfo(Utf8(kArchive)).lastModified(), modified);
}

void MailboxTest::commandsWorkOnTheMessageShown()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Harness h;
    h.Open(kArchive);
    h.form.NextMessage();
    const QByteArray pdf("%PDF-1.4\n% minutes of the meeting\n");

    h.save.answers.push_back(dir.filePath(QStringLiteral("saved.pdf")));
    h.DoubleClickRow(0);
    QCOMPARE(h.save.proposed, QStringList{QStringLiteral("minutes.pdf")});
    QCOMPARE(ReadBytes(dir.filePath(QStringLiteral("saved.pdf"))), pdf);

    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("all")));
    h.folder.answers.push_back(dir.filePath(QStringLiteral("all")));
    h.form.SaveAllAttachments();
    QCOMPARE(ReadBytes(dir.filePath(QStringLiteral("all/minutes.pdf"))), pdf);

    h.ClickRow(0);
    h.form.OpenAttachment();
    QCOMPARE(h.opened.size(), 1);
    QCOMPARE(ReadBytes(h.opened.first().toLocalFile()), pdf);
    QCOMPARE(h.errors, QStringList());

    // Find searches the message shown, again after each step.
    h.form.OpenFindBar();
    h.form.FindEdit->setText(QStringLiteral("minutes"));
    QCOMPARE(h.form.FindCount->text(), QStringLiteral("1 of 2"));
    h.form.NextMessage();
    QCOMPARE(h.form.FindCount->text(), QStringLiteral("Not found"));
    h.form.PreviousMessage();
    QCOMPARE(h.form.FindCount->text(), QStringLiteral("1 of 2"));

    // View Source gives the message shown as its own file holds it: without the From line
    // and the empty line after it, its quoted ">From " lines unquoted.
    h.form.PreviousMessage();
    h.form.ViewSource();
    const QList<viewer::SourceWindow*> windows = h.form.findChildren<viewer::SourceWindow*>();
    QCOMPARE(windows.size(), 1);
    const QString source = windows.first()->View->toPlainText();
    QVERIFY2(source.startsWith(QStringLiteral("Return-Path: <alice@example.org>\n")),
             qPrintable(source));
    QVERIFY(source.endsWith(QStringLiteral("\nAlice")));
    QVERIFY(source.contains(QStringLiteral("\nFrom the changelog alone")));
    QVERIFY(!source.contains(QStringLiteral("Re: Release notes")));
    QVERIFY(!source.contains(QStringLiteral("From alice@example.org ")));
    delete windows.first();

    // Open replaces the mailbox with what it opens.
    h.Open(DataFile("report.eml"));
    QCOMPARE(Navigation(h), QStringLiteral("hidden"));
    QCOMPARE(h.Items(), QStringList{QStringLiteral("figures.bin")});
    h.form.PreviousMessage();
    h.form.NextMessage();
    QCOMPARE(h.Items(), QStringList{QStringLiteral("figures.bin")});
}

void MailboxTest::aPlainFileOrOneMessageHidesTheNavigation()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray message = ReadBytes(Utf8(DataFile("report.eml")));
    QVERIFY(WriteBytes(dir.filePath(QStringLiteral("one.mbox")),
                       "From anna@example.org Tue Apr  2 07:30:00 2024\n" + message + "\n"));
    Harness h;
    h.Open(kArchive);
    h.Open(Bytes(dir.filePath(QStringLiteral("one.mbox"))));
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(Navigation(h), QStringLiteral("hidden"));
    const QString header = h.form.Memo1->toPlainText();
    QVERIFY2(header.startsWith(kReportHeaderStart), qPrintable(header));
    QCOMPARE(h.form.Memo2->toPlainText(), kReportBody);

    // A file that cannot be opened leaves the mailbox as it was.
    h.Open(kArchive);
    h.form.NextMessage();
    h.Open(DataFile("missing.eml"));
    QCOMPARE(h.errors.size(), 1);
    QCOMPARE(Navigation(h), QStringLiteral("2 / 3 < >"));
    QCOMPARE(h.Items(), QStringList{QStringLiteral("minutes.pdf")});
}

void MailboxTest::maildirAndAMessageThatVanished()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir maildir(dir.path());
    for (const char* folder : {"cur", "new", "tmp"})
        QVERIFY(maildir.mkdir(QString::fromLatin1(folder)));
    const QByteArray report = ReadBytes(Utf8(DataFile("report.eml")));
    const QByteArray second = ReadBytes(Utf8(DataFile("second.eml")));
    QVERIFY(WriteBytes(dir.filePath(QStringLiteral("cur/1711000000.M1P1.host:2,S")), report));
    QVERIFY(WriteBytes(dir.filePath(QStringLiteral("new/1712000000.M2P1.host")), second));
    QVERIFY(WriteBytes(dir.filePath(QStringLiteral("new/1713000000.M3P1.host")), report));
    Harness h;
    h.Open(Bytes(dir.path()));
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(Navigation(h), QStringLiteral("1 / 3 >"));
    QCOMPARE(h.Items(), QStringList{QStringLiteral("figures.bin")});

    // Named and stepped over, both ways: the messages after it can still be reached.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("new/1712000000.M2P1.host"))));
    const QString vanished = QStringLiteral("Impossible d'ouvrir le fichier ") + dir.path() +
                             QStringLiteral("/new/1712000000.M2P1.host.");
    h.form.NextMessage();
    QCOMPARE(h.errors, QStringList{vanished});
    QCOMPARE(Navigation(h), QStringLiteral("3 / 3 <"));
    QCOMPARE(h.Items(), QStringList{QStringLiteral("figures.bin")});
    QCOMPARE(h.form.Memo2->toPlainText(), kReportBody);
    h.form.PreviousMessage();
    QCOMPARE(h.errors, (QStringList{vanished, vanished}));
    QCOMPARE(Navigation(h), QStringLiteral("1 / 3 >"));

    // With nothing left to read that way, the message shown stays.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("new/1713000000.M3P1.host"))));
    h.form.NextMessage();
    QCOMPARE(h.errors.size(), 3);
    QCOMPARE(h.errors.last(), vanished);
    QCOMPARE(Navigation(h), QStringLiteral("1 / 3 >"));
    QCOMPARE(h.Items(), QStringList{QStringLiteral("figures.bin")});
}

void MailboxTest::aLongIndexShowsProgressAndCanBeCancelled()
{
    QList<std::uint64_t> told;
    Harness h;
    h.form.IndexProgressDelayMs = 0;
    h.form.IndexProgress = [&](std::uint64_t done, std::uint64_t total) {
        told.append(done);
        told.append(total);
        return true;
    };
    h.Open(kArchive);
    const auto size = static_cast<std::uint64_t>(QFileInfo(Utf8(kArchive)).size());
    QCOMPARE(told.size(), 6);
    QCOMPARE(told.last(), size);
    QVERIFY(told[0] < told[2] && told[2] < told[4] && told[4] == size);
    QCOMPARE(Navigation(h), QStringLiteral("1 / 3 >"));

    // Cancelled, the open leaves the window as it was.
    h.Open(DataFile("report.eml"));
    h.form.IndexProgress = [](std::uint64_t, std::uint64_t) { return false; };
    h.Open(kArchive);
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(Navigation(h), QStringLiteral("hidden"));
    QCOMPARE(h.Items(), QStringList{QStringLiteral("figures.bin")});

    // The window's own progress dialog, cancelled as it shows.
    Harness own;
    own.form.IndexProgressDelayMs = 0;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = own.form.findChild<QProgressDialog*>();
        QVERIFY(dialog != nullptr);
        shown = true;
        dialog->cancel();
    });
    own.Open(kArchive);
    QVERIFY(shown);
    QCOMPARE(Navigation(own), QStringLiteral("hidden"));
    QVERIFY(own.form.findChild<QProgressDialog*>() == nullptr);
}

// Qt's open dialog goes into a folder rather than choose it; a Maildir is chosen when it is
// selected or its name typed, and Open pressed; any other folder is gone into.
void MailboxTest::theOpenDialogTakesAMaildir()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString maildir = dir.filePath(QStringLiteral("Mail"));
    const QString plain = dir.filePath(QStringLiteral("plain"));
    for (const QString& folder :
         {maildir + QStringLiteral("/cur"), maildir + QStringLiteral("/new"),
          maildir + QStringLiteral("/tmp"), plain})
        QVERIFY(QDir().mkpath(folder));
    const QString message = dir.filePath(QStringLiteral("plain/one.eml"));
    QVERIFY(WriteBytes(message, ReadBytes(Utf8(DataFile("report.eml")))));
    QWidget parent;
    // Runs the dialog, once it shows selects `name` and presses Open (then Cancel, should the
    // dialog still be there); what the dialog gives back, and the folder it was left in.
    QString left;
    const auto choose = [&](const QString& name, bool typed) -> QString {
        viewer::QtFileDialog dialog(viewer::QtFileDialog::Kind::Open, &parent);
        dialog.SetInitialDir(dir.path());
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (shown == nullptr)
                return;
            auto* edit = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (typed && edit != nullptr) {
                edit->setText(name);
            } else {
                shown->selectFile(name);
            }
            shown->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
            left = shown->directory().absolutePath();
            if (shown->isVisible())
                shown->reject();
        });
        return dialog.Execute() ? dialog.FileName() : QStringLiteral("cancelled");
    };
    QCOMPARE(choose(maildir, false), maildir);
    QCOMPARE(choose(maildir, true), maildir);
    QCOMPARE(choose(message, false), message);
    QCOMPARE(choose(plain, false), QStringLiteral("cancelled"));
    QCOMPARE(left, plain);
    QCOMPARE(choose(maildir + QStringLiteral("/cur"), true), QStringLiteral("cancelled"));
    QCOMPARE(left, maildir + QStringLiteral("/cur"));
}

// An mbox that a pipe hands over, as a process substitution given as the start argument
// (mimeview <(zcat list.mbox.gz)): read once, whole, and shown a message at a time.
void MailboxTest::aMailboxThroughAPipe()
{
    const QByteArray archive = ReadBytes(Utf8(kArchive));
    int ends[2];
    QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
    std::thread writer([&] {
        (void)!::write(ends[1], archive.constData(), static_cast<std::size_t>(archive.size()));
        ::close(ends[1]);
    });
    Harness h;
    h.form.OpenFile("/dev/fd/" + std::to_string(ends[0]));
    writer.join();
    ::close(ends[0]);
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(Navigation(h), QStringLiteral("1 / 3 >"));
    QCOMPARE(Subject(h), QStringLiteral("Release notes for 2.4"));
    h.form.NextMessage();
    QCOMPARE(Navigation(h), QStringLiteral("2 / 3 < >"));
    QCOMPARE(h.Items(), QStringList{QStringLiteral("minutes.pdf")});
    QCOMPARE(h.errors, QStringList());
}

// The first message gone between the folder's listing and its read (while the index runs):
// named, and the window opens on the next; with none left to read, it stays as it was.
void MailboxTest::aMaildirWhoseFirstMessageVanished()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir maildir(dir.path());
    for (const char* folder : {"cur", "new", "tmp"})
        QVERIFY(maildir.mkdir(QString::fromLatin1(folder)));
    const QStringList names = {QStringLiteral("cur/1711000000.M1P1.host:2,S"),
                               QStringLiteral("new/1712000000.M2P1.host"),
                               QStringLiteral("new/1713000000.M3P1.host")};
    const QByteArray second = ReadBytes(Utf8(DataFile("second.eml")));
    for (const QString& name : names)
        QVERIFY(WriteBytes(dir.filePath(name), second));
    Harness h;
    h.Open(DataFile("report.eml"));
    h.form.IndexProgressDelayMs = 0;
    QStringList removing = {names[0]};
    h.form.IndexProgress = [&](std::uint64_t, std::uint64_t) {
        for (const QString& name : removing)
            QFile::remove(dir.filePath(name));
        return true;
    };
    h.Open(Bytes(dir.path()));
    QCOMPARE(h.errors, QStringList{QStringLiteral("Impossible d'ouvrir le fichier ") +
                                   dir.filePath(names[0]) + u'.'});
    QCOMPARE(Navigation(h), QStringLiteral("2 / 3 < >"));
    QCOMPARE(h.Items(), QStringList{QStringLiteral("summary.csv")});

    for (const QString& name : names)
        QVERIFY(WriteBytes(dir.filePath(name), second));
    removing = names;
    h.Open(DataFile("report.eml"));
    h.Open(Bytes(dir.path()));
    QCOMPARE(h.errors.size(), 2);
    QCOMPARE(h.errors.last(),
             QStringLiteral("Impossible d'ouvrir le fichier ") + dir.filePath(names[0]) + u'.');
    QCOMPARE(Navigation(h), QStringLiteral("hidden"));
    QCOMPARE(h.Items(), QStringList{QStringLiteral("figures.bin")});
}

// The count of a list's archive of more than a hundred thousand messages shows whole, with
// Next and the find bar after it, and Next stays where it is from one message to the next;
// a message file puts the find bar back in its place.
void MailboxTest::aLongCountIsShownWhole()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray mbox;
    for (int i = 0; i < 123456; ++i)
        mbox +=
            "From list@example.net Tue Dec  1 08:05:17 2026\nSubject: " + QByteArray::number(i) +
            "\n\n";
    const QString box = dir.filePath(QStringLiteral("archive.mbox"));
    QVERIFY(WriteBytes(box, mbox));
    Harness h;
    h.form.OpenFindBar();
    const int findBarLeft = h.form.FindBar->geometry().left();
    h.Open(Bytes(box));
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(Navigation(h), QStringLiteral("1 / 123456 >"));
    const QRect next = h.form.NextButton->geometry();
    const int widest =
        h.form.MessageNumber->fontMetrics().horizontalAdvance(QStringLiteral("123456 / 123456"));
    QVERIFY(h.form.MessageNumber->contentsRect().width() >= widest);
    for (int i = 0; i < 99; ++i)
        h.form.NextMessage();
    QCOMPARE(Navigation(h), QStringLiteral("100 / 123456 < >"));
    QCOMPARE(h.form.NextButton->geometry(), next);
    QVERIFY(next.left() > h.form.MessageNumber->geometry().right());
    QVERIFY(h.form.FindBar->geometry().left() > next.right());
    QVERIFY(h.form.FindBar->geometry().right() < h.form.width());
    h.Open(DataFile("report.eml"));
    QCOMPARE(h.form.FindBar->geometry().left(), findBarLeft);
}

VIEWER_TEST_MAIN(MailboxTest)
#include "test_mailbox.moc"
