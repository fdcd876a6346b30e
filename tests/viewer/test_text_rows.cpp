// The text boxes' row model on its own, with no widget: grapheme clusters, the wrap of texts at
// widths in a font of known advances, the rows' places and the direction of their lines.
#include <algorithm>
#include <string>
#include <vector>

#include <unicode/ubrk.h>

#include <QTest>

#include "TextRows.h"
#include "TextWrap.h"

using viewer::TextRows;

namespace {

// The view borrows the string's own buffer and copies nothing, so the QString has to stay alive
// and unchanged for as long as the view is read.
std::u16string_view View(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.constData()),
            static_cast<std::size_t>(text.size())};
}

// A font of known advances: a cluster that starts with a code point from U+1100 on (CJK,
// Hangul, emoji) takes 2, any other 1, whatever marks or joined parts follow it; "w" takes 1.5
// and a zero width space nothing.
double TwoForWide(std::u16string_view cluster)
{
    // The whole cluster is compared, so a "w" with a mark on it takes 1 like any other letter.
    if (cluster == u"w")
        return 1.5;
    // This has to come before the last test: U+200B lies above U+1100 and would take 2 there.
    if (cluster == u"\u200B")
        return 0;
    // Only the first code unit is read, which is enough for emoji: their leading surrogate, from
    // 0xD800 up, is itself past 0x1100. The cluster must not be empty.
    return cluster[0] >= 0x1100 ? 2 : 1;
}

// Gives a model with its text set and its rows laid out at `width`. The text goes in first, since
// the layout works on it.
TextRows Laid(const QString& text, double width)
{
    TextRows rows(TwoForWide, 8);
    rows.SetText(View(text));
    rows.Layout(width);
    return rows;
}

// Cuts `text` at the model's row bounds, so it has to be the very text that was laid out. A space
// at a wrap shows up in its row, while the line feed that ends a line belongs to no row.
QStringList RowTexts(const TextRows& rows, const QString& text)
{
    QStringList out;
    for (std::size_t i = 0; i < rows.RowCount(); ++i)
        out.append(text.mid(static_cast<qsizetype>(rows.RowStart(i)),
                            static_cast<qsizetype>(rows.RowEnd(i) - rows.RowStart(i))));
    return out;
}

// Walks the text from cluster to cluster, each end being the next start, so the pieces put
// together give back the whole text.
QStringList Clusters(const QString& text)
{
    QStringList out;
    const std::u16string_view view = View(text);
    for (std::size_t at = 0; at < view.size();) {
        // The loop ends only because each call returns a place past `at`; an end equal to `at`
        // would hang the test.
        const std::size_t end = viewer::ClusterEnd(view, at, view.size());
        out.append(text.mid(static_cast<qsizetype>(at), static_cast<qsizetype>(end - at)));
        at = end;
    }
    return out;
}

// In UTF-16 the family is 8 code units (three surrogate pairs and two joiners), a flag 4 (two
// regional indicators of 2 each) and the toned thumb 4. The offsets and `left(2)` below rest on
// these sizes.
const QString kFamily = QStringLiteral("👨‍👩‍👧");  // man, ZWJ, woman, ZWJ, girl
const QString kFrance = QStringLiteral("🇫🇷");
const QString kJapan = QStringLiteral("🇯🇵");
const QString kThumbTone = QStringLiteral("👍🏽");

}  // namespace

// Qt Test runs the private slots as tests; one whose name ends in `_data` is not a test itself but
// fills the table for its namesake, which then runs once for each row.
class TextRowsTest : public QObject {
    Q_OBJECT

private slots:
    void clusters_data();
    void clusters();
    void clustersAsIcuFindsThem();
    void wrap_data();
    void wrap();
    void rowsAndCarets();
    void stepsByCluster();
    void direction_data();
    void direction();
    void countsRowsUpToALimit();
    void rowStartsOfEveryWidth();
};

void TextRowsTest::clusters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("clusters");
    QTest::newRow("letters") << "ab" << QStringList{"a", "b"};
    QTest::newRow("combining marks")
        << QStringLiteral("e\u0301\u0323x") << QStringList{QStringLiteral("e\u0301\u0323"), "x"};
    QTest::newRow("ZWJ family") << kFamily + "a" << QStringList{kFamily, "a"};
    QTest::newRow("two flags") << kFrance + kJapan << QStringList{kFrance, kJapan};
    // Indicators pair up from the left: the first two make a flag, and the third, a single
    // surrogate pair taken by `left(2)`, stands alone.
    QTest::newRow("three regional indicators")
        << kFrance + kJapan.left(2) << QStringList{kFrance, kJapan.left(2)};
    QTest::newRow("skin tone") << kThumbTone + kThumbTone << QStringList{kThumbTone, kThumbTone};
    QTest::newRow("Hangul jamo syllable")
        << QStringLiteral("\u1100\u1161\u11A8\u1100")
        << QStringList{QStringLiteral("\u1100\u1161\u11A8"), QStringLiteral("\u1100")};
    QTest::newRow("Devanagari spacing mark")
        << QStringLiteral("\u0915\u093F\u0916")
        << QStringList{QStringLiteral("\u0915\u093F"), QStringLiteral("\u0916")};
    // The virama U+094D joins the next consonant to the one before it, so four code points make
    // one cluster, and the break comes only before the last letter.
    QTest::newRow("Devanagari conjunct")
        << QStringLiteral("\u0915\u094D\u0937\u093F\u0915")
        << QStringList{QStringLiteral("\u0915\u094D\u0937\u093F"), QStringLiteral("\u0915")};
    QTest::newRow("Hebrew with points")
        << QStringLiteral("\u05E9\u05C1\u05B8\u05DC")
        << QStringList{QStringLiteral("\u05E9\u05C1\u05B8"), QStringLiteral("\u05DC")};
    // A mark cannot attach to a control, so the acute after U+0007 becomes a cluster of its own.
    QTest::newRow("CR LF is one, controls alone")
        << QStringLiteral("\r\n\u0007\u0301")
        << QStringList{"\r\n", QStringLiteral("\u0007"), QStringLiteral("\u0301")};
    // The cut comes at 64 code units: "a" with 63 marks, then the 36 marks left of the 99. "b"
    // starts afresh, as a letter always does after marks.
    QTest::newRow("an endless cluster is cut")
        << "a" + QString(99, QChar(0x301)) + "b"
        << QStringList{"a" + QString(63, QChar(0x301)), QString(36, QChar(0x301)), "b"};
    // 0xD83D is a high surrogate with no low one after it. It has to come out as one cluster and
    // must not swallow the "b".
    QTest::newRow("lone surrogate") << QStringLiteral("a") + QChar(0xD83D) + "b"
                                    << QStringList{"a", QString(QChar(0xD83D)), "b"};
}

void TextRowsTest::clusters()
{
    QFETCH(QString, text);
    QFETCH(QStringList, clusters);
    QCOMPARE(Clusters(text), clusters);
}

void TextRowsTest::clustersAsIcuFindsThem()
{
    // The walk's boundaries are ICU's own over a text of every kind of cluster.
    const QString pieces[] = {
        kFamily,
        kFrance,
        kThumbTone,
        QStringLiteral("שָׁלוֹם "),
        QStringLiteral("مَرْحَبًا "),
        QStringLiteral("e\u0301"),
        QStringLiteral("\u1100\u1161\u11A8"),
        QStringLiteral("한국어"),
        QStringLiteral("क्षि "),
        QStringLiteral("\u0E01\u0E33"),
        QStringLiteral("abc "),
        QStringLiteral("❤️"),
        QStringLiteral("🏴\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F"),
        QStringLiteral("\u200D\u0301"),
        QStringLiteral("\t1\u20E3")};
    QString text;
    // 7 and the 15 pieces share no factor, so every 15 steps use each piece once, in an order
    // other than the table's. Clusters can also span a seam: the piece of a joiner and a mark
    // always follows the jamo syllable and joins it.
    for (int i = 0; i < 200; ++i)
        text += pieces[(i * 7) % std::size(pieces)];
    // ICU functions do nothing when handed a status that already holds a failure, so it has to
    // start as success.
    UErrorCode status = U_ZERO_ERROR;
    // The iterator reads the string in place, so `text` must not change until it is closed.
    UBreakIterator* icu =
        ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.utf16()),
                  static_cast<int32_t>(text.size()), &status);
    QVERIFY(U_SUCCESS(status));
    std::vector<std::size_t> expected;
    // The first call already moves past the boundary at 0, so the list holds cluster ends only,
    // just as the walk below collects them.
    for (int32_t at = ubrk_next(icu); at != UBRK_DONE; at = ubrk_next(icu))
        expected.push_back(static_cast<std::size_t>(at));
    ubrk_close(icu);
    std::vector<std::size_t> found;
    const std::u16string_view view = View(text);
    // The assignment inside the call both records the end and moves the walk on to it.
    for (std::size_t at = 0; at < view.size();)
        found.push_back(at = viewer::ClusterEnd(view, at, view.size()));
    QCOMPARE(found, expected);
}

void TextRowsTest::wrap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<QStringList>("rows");
    // An empty text still has one row, an empty one, so that a caret has somewhere to stand.
    QTest::newRow("empty") << QString() << 10.0 << QStringList{QString()};
    QTest::newRow("fits") << "short" << 10.0 << QStringList{"short"};
    QTest::newRow("fits exactly") << "abcd" << 4.0 << QStringList{"abcd"};
    // "abcd" fills the width of 4 and the space makes 5, yet it hangs past the edge, so that no
    // row starts with it.
    QTest::newRow("a space past the edge stays on its row")
        << "abcd efg" << 4.0 << QStringList{"abcd ", "efg"};
    QTest::newRow("trailing space adds no row") << "abcd " << 4.0 << QStringList{"abcd "};
    // "aaa bbb" takes 7 of the 5 there are, so the row goes back to the break after "aaa ".
    QTest::newRow("after the last space")
        << "aaa bbb ccc" << 5.0 << QStringList{"aaa ", "bbb ", "ccc"};
    QTest::newRow("two words a row") << "aaa bbb ccc" << 7.0 << QStringList{"aaa bbb ", "ccc"};
    QTest::newRow("a word longer than the row")
        << "abcdefghij" << 4.0 << QStringList{"abcd", "efgh", "ij"};
    // The long word first moves to a row of its own and is split only there; the 2 units left
    // beside "a " stay empty.
    QTest::newRow("long word after a short one")
        << "a bcdefgh" << 4.0 << QStringList{"a ", "bcde", "fgh"};
    // Two "w" take 3 and a third would make 4.5, past 4; the next row takes 1.5 + 1 + 1 = 3.5.
    QTest::newRow("by real advances") << "wwwab" << 4.0 << QStringList{"ww", "wab"};
    QTest::newRow("wide characters")
        << QStringLiteral("日本語テキスト") << 5.0 << QStringList{"日本", "語テ", "キス", "ト"};
    QTest::newRow("a wide character does not split")
        << QStringLiteral("abcd日") << 5.0 << QStringList{"abcd", "日"};
    // Each character takes 2 where only 1 is to be had. A row must take a cluster all the same, or
    // the wrap would never move on.
    QTest::newRow("one cluster a row at least")
        << QStringLiteral("日本") << 1.0 << QStringList{"日", "本"};
    QTest::newRow("marks stay with their letter")
        << QStringLiteral("e\u0301e\u0301e\u0301") << 2.0
        << QStringList{QStringLiteral("e\u0301e\u0301"), QStringLiteral("e\u0301")};
    QTest::newRow("a ZWJ sequence is one cluster")
        << "a" + kFamily + "b" << 2.0 << QStringList{"a", kFamily, "b"};
    QTest::newRow("flags stay whole")
        << kFrance + kJapan + kFrance << 4.0 << QStringList{kFrance + kJapan, kFrance};
    QTest::newRow("Hebrew words") << QStringLiteral("שלום עולם") << 5.0
                                  << QStringList{QStringLiteral("שלום "), QStringLiteral("עולם")};
    QTest::newRow("tab to the next stop") << "a\tb" << 10.0 << QStringList{"a\tb"};
    // If the tab reaches 8, "b" ends at 9: inside the width of 10 above, but past the 8 here.
    QTest::newRow("break after a tab") << "a\tb" << 8.0 << QStringList{"a\t", "b"};
    // Measured as the symbol it shows as, which takes 2 here.
    QTest::newRow("a control is measured as its symbol")
        << QStringLiteral("ab\u0001c") << 3.0 << QStringList{"ab", QStringLiteral("\u0001c")};
    // The width never ends this row, as the characters add nothing to it; the limit of 4096 does,
    // and leaves 904 of the 5000.
    QTest::newRow("zero-width characters fill a row up to its most")
        << QString(5000, QChar(0x200B)) << 10.0
        << QStringList{QString(4096, QChar(0x200B)), QString(904, QChar(0x200B))};
    // The empty line keeps a row of its own. "ab c" would just fit in 4, but the break goes back
    // to the space so that "cd" stays whole.
    QTest::newRow("lines wrap each")
        << "abcdef\n\nab cd" << 4.0 << QStringList{"abcd", "ef", "", "ab ", "cd"};
}

void TextRowsTest::wrap()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(QStringList, rows);
    QCOMPARE(RowTexts(Laid(text, width), text), rows);
}

void TextRowsTest::rowsAndCarets()
{
    const QString text = QStringLiteral("abcdef\ngh");
    // The rows are "abcd" at 0 to 4, "ef" at 4 to 6 and "gh" at 7 to 9, with the line feed at 6
    // between the last two.
    const TextRows rows = Laid(text, 4);
    QCOMPARE(rows.RowCount(), std::size_t(3));
    // At a wrap the caret stands at the start of the next row; a line feed ends its row.
    QCOMPARE(rows.RowOf(3), std::size_t(0));
    QCOMPARE(rows.RowOf(4), std::size_t(1));
    // Offset 6 is just before the line feed and so still on the row it ends; 7 is the first place
    // on the next. Offset 9, the end of the text, belongs to the last row.
    QCOMPARE(rows.RowOf(6), std::size_t(1));
    QCOMPARE(rows.RowOf(7), std::size_t(2));
    QCOMPARE(rows.RowOf(9), std::size_t(2));
    QVERIFY(!rows.EndsLine(0));
    QVERIFY(rows.EndsLine(1));
    // The last row ends its line although no line feed follows it.
    QVERIFY(rows.EndsLine(2));
}

void TextRowsTest::stepsByCluster()
{
    const QString text = "a" + kFamily + QStringLiteral("e\u0301\n") + kFrance;
    const TextRows rows = Laid(text, 3);
    std::vector<std::size_t> forward{0};
    while (forward.back() < View(text).size())
        forward.push_back(rows.NextCluster(forward.back()));
    // With 8 code units in the family this is 9, and the stops are 0, 1, 9, 11, 12 and 16: the
    // accented "e" is one step of 2, the line feed a step of 1 and the flag one of 4.
    const std::size_t family = 1 + static_cast<std::size_t>(kFamily.size());
    QCOMPARE(forward,
             (std::vector<std::size_t>{0, 1, family, family + 2, family + 3,
                                       family + 3 + static_cast<std::size_t>(kFrance.size())}));
    std::vector<std::size_t> back{forward.back()};
    while (back.back() > 0)
        back.push_back(rows.PreviousCluster(back.back()));
    // The way back has to meet the same stops, so it is compared reversed.
    QCOMPARE(std::vector<std::size_t>(back.rbegin(), back.rend()), forward);
}

void TextRowsTest::direction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("Latin") << "hello" << 0 << false;
    QTest::newRow("Hebrew") << QStringLiteral("שלום") << 0 << true;
    // Digits and spaces have no strong direction; the first strong character, here an Arabic
    // letter, decides for the line.
    QTest::newRow("Arabic after digits") << QStringLiteral("12 مرحبا") << 0 << true;
    QTest::newRow("Hebrew word in a Latin line") << QStringLiteral("see שלום") << 0 << false;
    // Row 2 is "efgh", all Latin, but its line begins with Hebrew on row 0.
    QTest::newRow("a wrapped row keeps its line's") << QStringLiteral("שלום abcdefgh") << 2 << true;
    QTest::newRow("each line its own") << QStringLiteral("שלום\nabc") << 1 << false;
    QTest::newRow("no strong character") << "123 ..." << 0 << false;
    // Row 5 is only "h". Its line starts at row 3 with "abc ", and the search for its direction
    // must not run on into the Hebrew rows 0 to 2.
    QTest::newRow("a Latin line after a wrapped Hebrew one")
        << QStringLiteral("שלום עולם שלום\nabc defgh") << 5 << false;
}

void TextRowsTest::direction()
{
    QFETCH(QString, text);
    QFETCH(int, row);
    QFETCH(bool, rightToLeft);
    TextRows rows = Laid(text, 4);
    QCOMPARE(rows.RightToLeft(static_cast<std::size_t>(row)), rightToLeft);
    // Asked in any order, every row answers as a fresh model does.
    for (std::size_t r :
         {rows.RowCount() - 1, std::size_t(0), rows.RowCount() / 2, std::size_t(1)}) {
        // A text of a single row has no row 1 to ask about.
        if (r >= rows.RowCount())
            continue;
        // The new model has answered nothing yet, so a difference would mean that an answer
        // depends on the questions asked before it.
        TextRows fresh = Laid(text, 4);
        QCOMPARE(rows.RightToLeft(r), fresh.RightToLeft(r));
    }
}

void TextRowsTest::countsRowsUpToALimit()
{
    const QString text = QStringLiteral("abcd").repeated(100);
    // Built by hand because `Laid` would call `Layout`, and the last check needs a model that has
    // only counted.
    TextRows rows(TwoForWide, 8);
    rows.SetText(View(text));
    QCOMPARE(rows.CountRows(4, 1000), std::size_t(100));
    // The count stops at the limit: 7, though the text has 100 rows at this width.
    QCOMPARE(rows.CountRows(4, 7), std::size_t(7));
    QCOMPARE(rows.CountRows(8, 1000), std::size_t(50));
    QVERIFY(!rows.IsLaidOut());
}

// Row starts kept in 32 bits and in 64 (a text past 4 Gi code units, here only said), and
// moved to 64 by an edit that makes the text that long, all beside a plain vector.
void TextRowsTest::rowStartsOfEveryWidth()
{
    // 5 * 2^30 is past 2^32, so offsets near it do not fit in 32 bits. Only the number is passed
    // on; no text of that size is made.
    constexpr std::size_t kHuge = std::size_t{5} << 30;
    // The starts from `first` up to but not including `last` give way to `fresh`, and those after
    // them move by `delta`. `textSize` is the size after the edit.
    struct Edit {
        std::size_t first, last;
        std::vector<std::size_t> fresh;
        std::ptrdiff_t delta;
        std::size_t textSize;
    };
    // From 0, 10, ... 90 the first edit makes 0, 10, 25, 27, 29, 43, ... 93: 20 and 30 go, and 40
    // and on move by 3. The last one takes the final start from 103 to kHuge - 197. The starts
    // have to stay in ascending order after each edit, or the searches below would mean nothing.
    const std::vector<Edit> edits = {
        {2, 4, {25, 27, 29}, 3, 1000},
        {0, 1, {}, 0, 1000},
        {5, 5, {50, 51}, 10, kHuge},  // from here on 64 bits
        {1, 3, {200}, static_cast<std::ptrdiff_t>(kHuge) - 300, kHuge},
    };
    for (const std::size_t textSize : {std::size_t{1000}, kHuge}) {
        viewer::RowStarts starts;
        starts.Reset(textSize, 4);
        std::vector<std::size_t> model;
        for (std::size_t start = 0; start < 100; start += 10) {
            starts.push_back(start);
            model.push_back(start);
        }
        for (const Edit& edit : edits) {
            starts.Replace(edit.first, edit.last, edit.fresh, edit.delta, edit.textSize);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(edit.first),
                        model.begin() + static_cast<std::ptrdiff_t>(edit.last));
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(edit.first),
                         edit.fresh.begin(), edit.fresh.end());
            // The shift begins after the inserted starts, which are already given as places in the
            // new text.
            for (std::size_t i = edit.first + edit.fresh.size(); i < model.size(); ++i)
                model[i] =
                    static_cast<std::size_t>(static_cast<std::ptrdiff_t>(model[i]) + edit.delta);
            QCOMPARE(starts.size(), model.size());
            for (std::size_t i = 0; i < model.size(); ++i)
                QCOMPARE(starts[i], model[i]);
            // The positions lie before, between and past the starts. After the first edit 26 gives
            // index 3, as 0, 10 and 25 are not above it; a position past the last start gives the
            // size.
            for (const std::size_t position :
                 {std::size_t{0}, std::size_t{26}, std::size_t{75}, kHuge - 50, kHuge})
                QCOMPARE(
                    starts.UpperBound(position),
                    static_cast<std::size_t>(
                        std::upper_bound(model.begin(), model.end(), position) - model.begin()));
        }
    }
}

// The tests run without an application object, as the row model needs neither widgets nor an event
// loop.
QTEST_APPLESS_MAIN(TextRowsTest)

#include "test_text_rows.moc"
