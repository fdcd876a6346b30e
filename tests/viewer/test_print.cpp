// Print: the header and the body text to a PDF file through the print setup, read back with
// pdftotext (Debian poppler-utils).
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "ViewerHarness.h"

using namespace viewer_test;

class PrintTest : public QObject {
    Q_OBJECT

private slots:
    void printsHeaderAndBodyToPdf();
};

// Ctrl+P prints both boxes as they read, header first; a cancelled print setup writes nothing.
void PrintTest::printsHeaderAndBodyToPdf()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Harness h;
    h.Open(DataFile("report.eml"));
    QVERIFY(h.Activate());
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));

    QTest::keyClick(&h.form, Qt::Key_P, Qt::ControlModifier);
    QVERIFY(!QFile::exists(pdf));

    h.printTo = pdf;
    QTest::keyClick(&h.form, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(h.errors, QStringList());
    QVERIFY(QFile::exists(pdf));
    QProcess reader;
    reader.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(reader.waitForFinished(30000));
    QCOMPARE(reader.exitCode(), 0);
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    for (const QString& line :
         (kReportHeaderStart + QStringLiteral("\n") + kReportBody).split(u'\n')) {
        if (!line.isEmpty())
            QVERIFY2(text.contains(line), qPrintable(line + QStringLiteral(" not in:\n") + text));
    }
    QVERIFY(text.indexOf(QStringLiteral("SUBJECT=Quarterly figures")) <
            text.indexOf(QStringLiteral("Hello Carl,")));
}

VIEWER_TEST_MAIN(PrintTest)

#include "test_print.moc"
