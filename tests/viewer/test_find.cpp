// Find: the rule that compares by case folding, and the find bar that walks the matches of
// the header and the body.
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "Find.h"
#include "ViewerHarness.h"

using namespace viewer_test;

// Checks text search on two levels: a table drives the matching function directly, then three
// tests drive the find bar in a shown window from the harness. The window tests open a message,
// type or set a needle, and compare the bar's "n of m" label with the selection, the cursor and
// the highlights in Memo1 (header) and Memo2 (body). Both boxes form one sequence, header first,
// so each step depends on where the one before it stopped. Each test makes its own window, so no
// search carries over between them.
class FindTest : public QObject {
    Q_OBJECT

private slots:
    void findAll_data();
    void findAll();
    void matchesWrapAroundHeaderAndBody();
    void escapeClosesTheBar();
    void newMessageIsSearchedAgain();
};

// The box's highlights of found text (links have none of their background).
std::size_t Found(const viewer::TextView* box)
{
    // Relies on one highlight entry per match, which lets callers compare the sum over both boxes
    // with the total the bar shows.
    std::size_t found = 0;
    for (const auto& highlight : box->highlights())
        found += highlight.format.hasProperty(QTextFormat::BackgroundBrush) ? 1 : 0;
    return found;
}

using Starts = std::vector<qsizetype>;
// The table's columns are stored through Qt's meta-type system, which has to know the vector type.
Q_DECLARE_METATYPE(Starts)

void FindTest::findAll_data()
{
    // The column names must equal the variable names that QFETCH uses in findAll.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<Starts>("starts");
    // Starts are QString indexes: "Fig, " takes 0 to 4, so the second match starts at 5 and the
    // third at 10.
    QTest::newRow("any case") << QStringLiteral("Fig, fig, FIG.") << QStringLiteral("fIg")
                              << Starts{0, 5, 10};
    QTest::newRow("accented capital")
        << QStringLiteral("Café, CAFÉ") << QStringLiteral("É") << Starts{3, 9};
    // Capital Σ, σ and the word-final ς all fold to the same letter, so the ς at 14 matches too.
    QTest::newRow("final sigma") << QStringLiteral("ΣΊΣΥΦΟΣ σίσυφος") << QStringLiteral("σ")
                                 << Starts{0, 2, 6, 8, 10, 14};
    QTest::newRow("Cyrillic") << QStringLiteral("Отчёт ОТЧЁТ") << QStringLiteral("ё")
                              << Starts{3, 9};
    // The search resumes after a match, so the "aa" at 1 is not reported.
    QTest::newRow("no overlap") << QStringLiteral("aaaa") << QStringLiteral("aa") << Starts{0, 2};
    QTest::newRow("across a line end")
        << QStringLiteral("end\nstart") << QStringLiteral("d\ns") << Starts{2};
    QTest::newRow("none") << QStringLiteral("text") << QStringLiteral("x1") << Starts{};
    // An empty needle gives no matches, rather than one at every position.
    QTest::newRow("empty needle") << QStringLiteral("text") << QString() << Starts{};
}

void FindTest::findAll()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(Starts, starts);
    // Comparing whole vectors checks the order and number of the matches as well as their
    // positions.
    QCOMPARE(viewer::FindAll(text, needle), starts);
}

// Ctrl+F opens the bar with the focus in it; typing finds the header's match first, then the
// body's, each highlighted; F3 and Enter go forward, Shift+F3 back, both around the ends.
void FindTest::matchesWrapAroundHeaderAndBody()
{
    Harness h;
    h.Open(DataFile("report.eml"));
    // The focus check below needs an active window.
    QVERIFY(h.Activate());
    QVERIFY(!h.form.FindBar->isVisible());
    QTest::keyClick(&h.form, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(h.form.FindBar->isVisible());
    QVERIFY(h.form.FindEdit->hasFocus());
    QCOMPARE(h.form.FindBar->geometry().top(), h.form.Button1->geometry().top());
    QVERIFY(h.form.FindBar->geometry().left() > h.form.Button1->geometry().right());

    QTest::keyClicks(h.form.FindEdit, QStringLiteral("FIGURES"));
    QCOMPARE(Found(h.form.Memo1), std::size_t(1));
    QCOMPARE(Found(h.form.Memo2), std::size_t(2));
    // One match is in the subject line; the body has "the figures are" and "figures.bin".
    QCOMPARE(h.form.FindCount->text(), QStringLiteral("1 of 3"));
    const auto selected = [](viewer::TextView* box) { return box->selectedText(); };
    QCOMPARE(selected(h.form.Memo1), QStringLiteral("figures"));
    const qsizetype inHeader = h.form.Memo1->cursorPosition();
    // The cursor stands at the end of the match, so the seven letters before it are the word
    // found.
    QCOMPARE(h.form.Memo1->toPlainText().mid(inHeader - 7, 7), QStringLiteral("figures"));

    QTest::keyClick(h.form.FindEdit, Qt::Key_F3);
    QCOMPARE(h.form.FindCount->text(), QStringLiteral("2 of 3"));
    QCOMPARE(selected(h.form.Memo2), QStringLiteral("figures"));
    QCOMPARE(h.form.Memo2->cursorPosition(),
             h.form.Memo2->toPlainText().indexOf(QStringLiteral("figures are")) + 7);
    QTest::keyClick(h.form.FindEdit, Qt::Key_Return);
    QCOMPARE(h.form.FindCount->text(), QStringLiteral("3 of 3"));
    QCOMPARE(h.form.Memo2->cursorPosition(),
             h.form.Memo2->toPlainText().indexOf(QStringLiteral("figures.bin")) + 7);
    // From the last match in the body, forward wraps to the header's; Shift+F3 then wraps back to
    // 3.
    QTest::keyClick(h.form.FindEdit, Qt::Key_F3);
    QCOMPARE(h.form.FindCount->text(), QStringLiteral("1 of 3"));
    QTest::keyClick(h.form.FindEdit, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(h.form.FindCount->text(), QStringLiteral("3 of 3"));
    QTest::keyClick(h.form.FindEdit, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(h.form.FindCount->text(), QStringLiteral("2 of 3"));
    // From a text box too.
    h.form.Memo2->setFocus();
    QTest::keyClick(h.form.Memo2, Qt::Key_F3);
    QCOMPARE(h.form.FindCount->text(), QStringLiteral("3 of 3"));

    // The highlights of the earlier needle must go too, not just the count.
    QTest::keyClicks(h.form.FindEdit, QStringLiteral("xyz"));
    QCOMPARE(h.form.FindCount->text(), QStringLiteral("Not found"));
    QVERIFY(Found(h.form.Memo1) == 0);
    QVERIFY(Found(h.form.Memo2) == 0);
    // Stepping with no matches must leave the label as it is.
    QTest::keyClick(h.form.FindEdit, Qt::Key_F3);
    QCOMPARE(h.form.FindCount->text(), QStringLiteral("Not found"));
}

void FindTest::escapeClosesTheBar()
{
    Harness h;
    h.Open(DataFile("report.eml"));
    QVERIFY(h.Activate());
    // F3 with the bar closed opens it.
    QTest::keyClick(&h.form, Qt::Key_F3);
    QVERIFY(h.form.FindBar->isVisible());
    QTest::keyClicks(h.form.FindEdit, QStringLiteral("carl"));
    // "Carl" and "carl@" in the TO line, then "Hello Carl" in the body.
    QCOMPARE(h.form.FindCount->text(), QStringLiteral("1 of 3"));
    QTest::keyClick(h.form.FindEdit, Qt::Key_Escape);
    QVERIFY(!h.form.FindBar->isVisible());
    QVERIFY(Found(h.form.Memo1) == 0);
    QVERIFY(Found(h.form.Memo2) == 0);
    // The focus goes to the body box even though the current match, the first, is in the header.
    QVERIFY(h.form.Memo2->hasFocus());
    // Opened again, it keeps its text, selected for typing over, and finds it again.
    QTest::keyClick(&h.form, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(h.form.FindEdit->selectedText(), QStringLiteral("carl"));
    QCOMPARE(h.form.FindCount->text(), QStringLiteral("1 of 3"));
}

void FindTest::newMessageIsSearchedAgain()
{
    Harness h;
    h.Open(DataFile("report.eml"));
    // Opened by a direct call and filled with setText, so this test needs no active window.
    h.form.OpenFindBar();
    h.form.FindEdit->setText(QStringLiteral("summary"));
    QCOMPARE(h.form.FindCount->text(), QStringLiteral("Not found"));
    h.Open(DataFile("second.eml"));
    // Nothing touches the bar after the second message opens, so these highlights come from a
    // search that opening it started.
    QVERIFY(Found(h.form.Memo2) > 0);
    // Only the total is checked, against the highlights in both boxes; which match is current is
    // left open.
    QCOMPARE(
        h.form.FindCount->text().endsWith(
            QStringLiteral(" of ") + QString::number(Found(h.form.Memo1) + Found(h.form.Memo2))),
        true);
}

VIEWER_TEST_MAIN(FindTest)

#include "test_find.moc"
