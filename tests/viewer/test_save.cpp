// Save As of the selected attachment and Save All into a folder.
#include <csignal>
#include <optional>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "NameCases.h"
#include "ViewerHarness.h"

using namespace viewer_test;

namespace {

// A file of 3,000 bytes with mode `mode`, as a Save As finds it; returns its bytes.
QByteArray OldFile(const QString& path, mode_t mode)
{
    QByteArray bytes(3000, 'o');
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return bytes;
}

int ModeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

// The process may write files of at most `bytes` bytes while it lives; a write past that
// fails with EFBIG (the program ignores SIGXFSZ, as mimeview does).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
};

}  // namespace

class SaveTest : public QObject {
    Q_OBJECT

private slots:
    void saveWritesDecodedBytes();
    void saveProposesSafeName_data();
    void saveProposesSafeName();
    void saveProposesTheSharedSavedNames();
    void saveWhenCloseFails();
    void saveReplacesOnlyWhenWhole();
    void cancelledSaveWritesNothing();
    void saveWithoutSelection();
    void saveToUncreatableFile();
    void saveToFullDisk();
    void saveRemembersFolder();
    void saveAll();
};

void SaveTest::saveWritesDecodedBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("saved.bin"));
    // A longer file already there is emptied first.
    QVERIFY(WriteBytes(target, QByteArray(500, 'x')));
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

void SaveTest::saveProposesSafeName_data()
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

void SaveTest::saveProposesSafeName()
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

// The saved names of the table every front end shares: the dialog proposes each one.
void SaveTest::saveProposesTheSharedSavedNames()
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

// Run by its own CTest entry with tests/tool/FaultyIo.cpp in front of the program: closing a
// file written in a folder named "close-fails" reports that its data could not be stored.
// Neither a new name nor a file there already is left with part of the bytes.
void SaveTest::saveWhenCloseFails()
{
    if (qEnvironmentVariableIsEmpty("MIMEVIEW_FAULT_CLOSE"))
        QSKIP("runs under the file faults only");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("close-fails"));
    QVERIFY(QDir().mkdir(folder));
    const QString existing = folder + QStringLiteral("/figures.bin");
    const QByteArray old = OldFile(existing, 0640);
    Harness h;
    h.Open(DataFile("report.eml"));
    h.save.answers.push_back(folder + QStringLiteral("/new.bin"));
    h.DoubleClickRow(0);
    h.save.answers.push_back(existing);
    h.DoubleClickRow(0);
    const QString error = QStringLiteral("Erreur d'écriture dans le flux.");
    QCOMPARE(h.errors, (QStringList{error, error}));
    QCOMPARE(ReadBytes(existing), old);
    QCOMPARE(ModeOf(existing), 0640);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("figures.bin")});
}

// A Save As over a file replaces it only once the new bytes are whole: under a file-size
// limit smaller than the attachment, the old file keeps its bytes and its mode and no other
// file is left; a save that succeeds keeps the old file's mode.
void SaveTest::saveReplacesOnlyWhenWhole()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("figures.bin"));
    const QByteArray old = OldFile(existing, 0640);
    Harness h;
    h.Open(DataFile("report.eml"));
    {
        const FileSizeLimit limit(50);
        h.save.answers.push_back(existing);
        h.DoubleClickRow(0);
    }
    QCOMPARE(h.errors, QStringList{QStringLiteral("Erreur d'écriture dans le flux.")});
    QCOMPARE(ReadBytes(existing), old);
    QCOMPARE(ModeOf(existing), 0640);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("figures.bin")});

    h.save.answers.push_back(existing);
    h.DoubleClickRow(0);
    QCOMPARE(h.errors.size(), 1);
    QCOMPARE(ReadBytes(existing), QByteArray::fromStdString(FiguresBytes()));
    QCOMPARE(ModeOf(existing), 0640);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("figures.bin")});
}

void SaveTest::cancelledSaveWritesNothing()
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

void SaveTest::saveWithoutSelection()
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

void SaveTest::saveToUncreatableFile()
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

void SaveTest::saveToFullDisk()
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

void SaveTest::saveRemembersFolder()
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

void SaveTest::saveAll()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A file already there is never replaced: the attachment of that name gets a number.
    QVERIFY(WriteBytes(dir.filePath(QStringLiteral("runme.bat")), "mine"));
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

VIEWER_TEST_MAIN(SaveTest)

#include "test_save.moc"
