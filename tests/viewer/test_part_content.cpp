// What the window shows of the inside of parts: the text of an HTML-only message in the body
// box, and the files of a winmail.dat in the list, saved one by one, opened and saved all
// together.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "ViewerHarness.h"

using namespace viewer_test;

// Drives a real viewer window through Harness, with one sample message per test and a fresh
// Harness in each, so no state passes between tests. Answers for the file and folder dialogs are
// queued before the action that asks for them; errors, questions and opened files gather in lists
// that are checked after each step. The checks compare whole lines and exact bytes, so a change in
// spacing or encoding fails them.
class PartContentTest : public QObject {
    Q_OBJECT

private slots:
    void htmlOnlyMessageShowsItsText();
    void winmailFilesAreListedAndSaved();
};

void PartContentTest::htmlOnlyMessageShowsItsText()
{
    Harness h;
    h.Open(SharedDataFile("html-newsletter.eml"));
    QCOMPARE(h.errors, QStringList());
    const QStringList body = h.form.Memo2->toPlainText().split(u'\n');
    // value(0) gives an empty string for an empty list, so an empty body box fails the comparison
    // instead of reading out of range.
    QCOMPARE(body.value(0), QStringLiteral("<attached file:unknow1.html TEXT/HTML>"));
    // On a list, contains() matches a whole line, so extra text around it would fail.
    QVERIFY2(body.contains(QStringLiteral("Bonnes fêtes\u00a0!")), qPrintable(body.join(u'|')));
    QVERIFY(body.contains(QStringLiteral("* Thé vert du Japon — 12,50\u00a0€")));
    QVERIFY(body.contains(QStringLiteral("Théière\t39 €")));
    QVERIFY(
        body.contains(QStringLiteral("Pour ne plus recevoir cette lettre, cliquez ici "
                                     "<https://shop.example.fr/unsubscribe?id=42>.")));
    // Searched in the unsplit text, so the phrase is found even inside a longer line.
    QVERIFY2(!h.form.Memo2->toPlainText().contains(QStringLiteral("rien que pour vous")),
             "the hidden preheader is not shown");
    QCOMPARE(h.Items(), QStringList{QStringLiteral("unknow1.html")});
}

void PartContentTest::winmailFilesAreListedAndSaved()
{
    Harness h;
    h.Open(SharedDataFile("tnef-winmail.eml"));
    QCOMPARE(h.errors, QStringList());
    // The order matters below: the container is row 0, its files rows 1 and 2.
    QCOMPARE(h.Items(),
             (QStringList{QStringLiteral("winmail.dat"), QStringLiteral("Quarterly report.pdf"),
                          QStringLiteral("PLAN.TXT")}));
    QVERIFY(h.form.Memo2->toPlainText().contains(
        QStringLiteral("<attached file:winmail.dat APPLICATION/MS-TNEF>\nBonjour,\n"
                       "voici le rapport et le plan du café.\n")));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("saved.pdf"));
    h.save.answers.push_back(target);
    h.DoubleClickRow(1);
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.save.proposed, QStringList{QStringLiteral("Quarterly report.pdf")});
    QCOMPARE(ReadBytes(target), QByteArray("%PDF-1.4\n% a small report\n%%EOF\n"));

    // Opened in the desktop's application, the file inside under its own name.
    h.ClickRow(2);
    h.form.OpenAttachment();
    QCOMPARE(h.errors, QStringList());
    QCOMPARE(h.questions, QStringList());
    // A mismatch leaves the test here, so first() is never called on an empty list.
    QCOMPARE(h.opened.size(), 1);
    const QString opened = h.opened.first().toLocalFile();
    QCOMPARE(QFileInfo(opened).fileName(), QStringLiteral("PLAN.TXT"));
    // The single byte E9 must survive: the file is copied without conversion to UTF-8.
    QCOMPARE(ReadBytes(opened), QByteArray("Plan du caf\xE9\r\n"));

    QTemporaryDir all;
    QVERIFY(all.isValid());
    h.folder.answers.push_back(all.path());
    h.form.SaveAllAttachments();
    QCOMPARE(h.errors, QStringList());
    // Sorted by name, unlike the list box, and the container is saved beside its files.
    QCOMPARE(QDir(all.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("PLAN.TXT"), QStringLiteral("Quarterly report.pdf"),
                          QStringLiteral("winmail.dat")}));
    QCOMPARE(ReadBytes(all.filePath(QStringLiteral("PLAN.TXT"))),
             QByteArray("Plan du caf\xE9\r\n"));
}

VIEWER_TEST_MAIN(PartContentTest)
#include "test_part_content.moc"
