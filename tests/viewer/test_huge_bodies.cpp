// Messages whose bodies froze the window or ran it out of memory with the platform's text box:
// each opens, and its last line can be scrolled to and read. (How fast is bench/viewer_open's
// business, not these tests'.)
#include <cstdio>
#include <string>

#include <QApplication>
#include <QFontMetricsF>
#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "TextWrap.h"
#include "ViewerHarness.h"

using namespace viewer_test;

namespace {

constexpr std::size_t kBodyBytes = 20'000'000;

const char kHeader[] =
    "From: Anna Berg <anna@example.org>\r\n"
    "To: Carl Dahl <carl@example.com>\r\n"
    "Subject: a large body\r\n";

// Writes `text` to a new file in `dir` and returns its name as bytes.
std::string WriteMessage(const QTemporaryDir& dir, const char* name, const std::string& text)
{
    const std::string path = Bytes(dir.filePath(QString::fromLatin1(name)));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() ||
        std::fclose(f) != 0)
        qFatal("cannot write %s", path.c_str());
    return path;
}

std::string PlainMessage(const std::string& body)
{
    return std::string(kHeader) + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + body;
}

// Opens `path` and goes to the end of the body box: its last row is then in view.
void OpenAndGoToEnd(Harness& h, const std::string& path)
{
    h.Open(path);
    QCOMPARE(h.errors, QStringList());
    viewer::TextView* memo = h.form.Memo2;
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(memo->firstVisibleRow() + memo->visibleRowCount(), memo->rowCount());
    QCOMPARE(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
}

}  // namespace

class HugeBodiesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void oneLongLineOfWords();
    void oneLongLineWithoutSpaces();
    void bareCarriageReturns();
    void millionShortLines();
    void oneEndlessClusterAndZeroWidths();
    void hundredThousandAttachments();

private:
    QTemporaryDir dir_;
};

void HugeBodiesTest::oneLongLineOfWords()
{
    std::string line;
    line.reserve(kBodyBytes + 16);
    for (int i = 0; line.size() < kBodyBytes; ++i)
        line += i % 2 ? "caf\xC3\xA9 " : "word ";
    line += "THE END";
    Harness h;
    OpenAndGoToEnd(h, WriteMessage(dir_, "long-line.eml", PlainMessage(line + "\r\n")));
    viewer::TextView* memo = h.form.Memo2;
    QVERIFY(memo->rowCount() > 100000);
    QVERIFY(memo->rowText(memo->rowCount() - 1).endsWith(QStringLiteral("THE END")));
    // No text is dropped: the whole line is in the box, and every row is no wider than it.
    QCOMPARE(memo->toPlainText().size(), QString::fromUtf8(line).size());
    // Page Up goes back one box's worth of rows.
    const int last = memo->firstVisibleRow();
    QTest::keyClick(memo, Qt::Key_PageUp);
    QCOMPARE(memo->firstVisibleRow(), last - memo->visibleRowCount());
}

void HugeBodiesTest::oneLongLineWithoutSpaces()
{
    std::string line(kBodyBytes, 'x');
    for (std::size_t i = 0; i < line.size(); ++i)
        line[i] = "0123456789abcdef"[(i * 7 + i / 16) % 16];
    line += "-LAST";
    Harness h;
    OpenAndGoToEnd(h, WriteMessage(dir_, "long-token.eml", PlainMessage(line + "\r\n")));
    viewer::TextView* memo = h.form.Memo2;
    const auto columns = static_cast<std::size_t>(memo->rowText(0).size());
    const qreal advance = QFontMetricsF(memo->font()).horizontalAdvance(u'0');
    QVERIFY(static_cast<qreal>(columns) * advance <= memo->wrapWidth());
    QVERIFY(static_cast<qreal>(columns + 1) * advance > memo->wrapWidth());
    QCOMPARE(memo->rowCount(), static_cast<int>((line.size() + columns - 1) / columns));
    const QString last = memo->rowText(memo->rowCount() - 1);
    QVERIFY(last.endsWith(QStringLiteral("-LAST")));
    QCOMPARE(last, QString::fromLatin1(line.substr((line.size() - 1) / columns * columns)));
}

void HugeBodiesTest::bareCarriageReturns()
{
    // Each CR ends a line: twenty million empty lines, the last one followed by a word.
    Harness h;
    OpenAndGoToEnd(
        h, WriteMessage(dir_, "bare-cr.eml", PlainMessage(std::string(kBodyBytes, '\r') + "end")));
    viewer::TextView* memo = h.form.Memo2;
    QCOMPARE(memo->rowCount(), static_cast<int>(kBodyBytes) + 1);
    QCOMPARE(memo->rowText(memo->rowCount() - 1), QStringLiteral("end"));
    QCOMPARE(memo->rowText(memo->rowCount() - 2), QString());
}

void HugeBodiesTest::millionShortLines()
{
    std::string body;
    body.reserve(30'000'000);
    char line[64];
    for (int i = 0; i < 1'000'000; ++i)
        body.append(line, static_cast<std::size_t>(
                              std::snprintf(line, sizeof line, "line %07d of the body\r\n", i)));
    Harness h;
    OpenAndGoToEnd(h, WriteMessage(dir_, "short-lines.eml", PlainMessage(body)));
    viewer::TextView* memo = h.form.Memo2;
    QCOMPARE(memo->rowCount(), 1'000'000);
    QCOMPARE(memo->rowText(memo->rowCount() - 1), QStringLiteral("line 0999999 of the body"));
    QCOMPARE(memo->rowText(500'000), QStringLiteral("line 0500000 of the body"));
}

void HugeBodiesTest::oneEndlessClusterAndZeroWidths()
{
    // One letter with ten million combining marks, then a line of a million zero width
    // spaces: no row is longer than the row model's most, so no row laid out on screen is
    // the whole line, and every mark is there.
    std::string marks = "a";
    for (int i = 0; i < 5'000'000; ++i)
        marks += "\xCC\x81";  // U+0301
    std::string spaces;
    for (int i = 0; i < 1'000'000; ++i)
        spaces += "\xE2\x80\x8B";  // U+200B
    Harness h;
    OpenAndGoToEnd(h, WriteMessage(dir_, "endless-cluster.eml",
                                   PlainMessage(marks + "\r\n" + spaces + "\r\nend\r\n")));
    viewer::TextView* memo = h.form.Memo2;
    QCOMPARE(memo->toPlainText().size(), 5'000'001 + 1 + 1'000'000 + 1 + 3);
    for (const int row : {0, 1, memo->rowCount() / 2, memo->rowCount() - 2})
        QVERIFY(memo->rowText(row).size() <= qsizetype(viewer::kMaxRowUnits));
    QVERIFY(memo->rowCount() >= (5'000'001 + 1'000'000) / int(viewer::kMaxRowUnits));
    QCOMPARE(memo->rowText(memo->rowCount() - 1), QStringLiteral("end"));
    // Delete takes a piece of the cluster at a time.
    const qsizetype size = memo->toPlainText().size();
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Delete);
    QCOMPARE(memo->toPlainText().size(), size - qsizetype(viewer::kMaxClusterUnits));
}

void HugeBodiesTest::hundredThousandAttachments()
{
    std::string message = std::string(kHeader) +
                          "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                          "--b\r\nContent-Type: text/plain\r\n\r\nOne hundred thousand files.\r\n";
    char part[256];
    for (int i = 0; i < 100'000; ++i)
        message.append(
            part, static_cast<std::size_t>(std::snprintf(
                      part, sizeof part,
                      "--b\r\nContent-Type: application/octet-stream; name=\"file-%06d.bin\"\r\n"
                      "Content-Transfer-Encoding: base64\r\n\r\nZmlsZSBjb250ZW50\r\n",
                      i)));
    message += "--b--\r\n";
    Harness h;
    h.Open(WriteMessage(dir_, "many-attachments.eml", message));
    QCOMPARE(h.errors, QStringList());
    QListWidget* list = h.form.ListBox1;
    QCOMPARE(list->count(), 100'000);
    list->setFocus();
    QApplication::processEvents();  // the list lays its items out from the event loop
    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(list->currentRow(), 99'999);
    QListWidgetItem* last = list->item(99'999);
    QCOMPARE(last->text(), QStringLiteral("file-099999.bin"));
    QVERIFY(list->viewport()->rect().contains(list->visualItemRect(last)));
    // The body box holds the text part and a note per attachment, all of them.
    OpenAndGoToEnd(h, WriteMessage(dir_, "many-attachments.eml", message));
    QCOMPARE(h.form.Memo2->rowText(h.form.Memo2->rowCount() - 1),
             QStringLiteral("<attached file:file-099999.bin APPLICATION/OCTET-STREAM>"));
}

VIEWER_TEST_MAIN(HugeBodiesTest)

#include "test_huge_bodies.moc"
