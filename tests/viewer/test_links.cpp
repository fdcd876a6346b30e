// Links: the rule that finds addresses in text, and the boxes that show them and open them on
// Ctrl+click through the window's hand-over to the desktop.
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "Links.h"
#include "ViewerHarness.h"

using namespace viewer_test;

// Checks the rules for finding links as plain functions on strings, then their effect in the
// window. The tables feed FindLinks and FindHeaderLinks, and Shown turns the results back into the
// notation the tables use. The last two tests open message files, read the highlights of the text
// boxes and click where positionRect places a character. Whatever Ctrl+click hands over is
// collected in the harness's opened list, which keeps growing during a test, so the later
// comparisons there include the earlier clicks.
class LinksTest : public QObject {
    Q_OBJECT

private slots:
    void findLinks_data();
    void findLinks();
    void findHeaderLinks_data();
    void findHeaderLinks();
    void headerBoxLinksTheValueOnly();
    void ctrlClickOpensAndClickPlacesTheCaret();
};

void LinksTest::findLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("links");  // each as text=url, or text alone when the same
    QTest::newRow("plain") << QStringLiteral("see https://example.org/a?b=1&c=2 now")
                           << QStringList{QStringLiteral("https://example.org/a?b=1&c=2")};
    // A full stop or comma at the end belongs to the sentence, while the dots inside the address
    // stay.
    QTest::newRow("sentence ends")
        << QStringLiteral("At http://example.org/x. Or ftp://f.example/y,")
        << QStringList{QStringLiteral("http://example.org/x"), QStringLiteral("ftp://f.example/y")};
    // Closing marks come off one after another: "a!?)" loses the parenthesis, the question mark
    // and the exclamation mark and ends at "a".
    QTest::newRow("more punctuation")
        << QStringLiteral("(https://e.example/a!?) 'https://e.example/b';")
        << QStringList{QStringLiteral("https://e.example/a"),
                       QStringLiteral("https://e.example/b")};
    QTest::newRow("angle brackets") << QStringLiteral("<https://example.org/path>")
                                    << QStringList{QStringLiteral("https://example.org/path")};
    QTest::newRow("quotes") << QStringLiteral("href=\"http://example.org/q\"")
                            << QStringList{QStringLiteral("http://example.org/q")};
    QTest::newRow("parentheses around") << QStringLiteral("(see https://example.org/page)")
                                        << QStringList{QStringLiteral("https://example.org/page")};
    // Of the two closing parentheses the first pairs with the one opened after "Mail_" and stays;
    // the second has its partner before "see", outside the address, and is dropped.
    QTest::newRow("parentheses inside")
        << QStringLiteral("(see https://en.example.org/wiki/Mail_(protocol))")
        << QStringList{QStringLiteral("https://en.example.org/wiki/Mail_(protocol)")};
    QTest::newRow("brackets") << QStringLiteral("[1] [https://example.org/ref]")
                              << QStringList{QStringLiteral("https://example.org/ref")};
    // The entry has no "=" part, so the address to open keeps the capitals exactly as the text has
    // them.
    QTest::newRow("any case") << QStringLiteral("HTTPS://EXAMPLE.ORG/")
                              << QStringList{QStringLiteral("HTTPS://EXAMPLE.ORG/")};
    // The question mark and equals sign stay because more follows them; only the final full stop
    // goes.
    QTest::newRow("mailto") << QStringLiteral("write to mailto:anna@example.org?subject=hi.")
                            << QStringList{QStringLiteral("mailto:anna@example.org?subject=hi")};
    // A bare address opens as mailto:, so its text and its target differ and the entry needs the
    // longer form.
    QTest::newRow("bare address")
        << QStringLiteral("Anna Berg <anna.berg@mail.example.org>, bob@example.com.")
        << QStringList{
               QStringLiteral("anna.berg@mail.example.org=mailto:anna.berg@mail.example.org"),
               QStringLiteral("bob@example.com=mailto:bob@example.com")};
    // Letters outside ASCII count on both sides of the "@", while the angle brackets, the
    // semicolon, the comma and the final full stop still end an address.
    QTest::newRow("addresses in other scripts")
        << QStringLiteral("Åsa Öberg <åsa@example.se>; josé@correo.example, 用户@例子.广告.")
        << QStringList{QStringLiteral("åsa@example.se=mailto:åsa@example.se"),
                       QStringLiteral("josé@correo.example=mailto:josé@correo.example"),
                       QStringLiteral("用户@例子.广告=mailto:用户@例子.广告")};
    QTest::newRow("address inside a URL is not another")
        << QStringLiteral("ftp://user@files.example.org/pub")
        << QStringList{QStringLiteral("ftp://user@files.example.org/pub")};
    QTest::newRow("non-ASCII path")
        << QStringLiteral("https://example.org/café/résumé.pdf")
        << QStringList{QStringLiteral("https://example.org/café/résumé.pdf")};
    QTest::newRow("ends at a line end") << QStringLiteral("http://example.org/a\nnext line")
                                        << QStringList{QStringLiteral("http://example.org/a")};
    // Near misses, in order: a scheme inside a longer word, a scheme with nothing after it, a
    // domain without a dot, an "@" with no name before it, and two schemes that are not linked.
    QTest::newRow("not a link") << QStringLiteral(
                                       "xhttp://example.org https:// a@b @example.org "
                                       "news:comp.mail file:///etc/passwd")
                                << QStringList{};
}

// Each link as the table writes it: its text, and "=" and what opens when that differs.
QStringList Shown(const QString& text, const std::vector<viewer::Link>& links)
{
    QStringList found;
    for (const viewer::Link& link : links) {
        // The text is cut out by start and length, so wrong bounds fail the comparison even when
        // the address is right.
        const QString shown = text.mid(link.start, link.length);
        found.append(shown == link.url ? shown : shown + u'=' + link.url);
    }
    return found;
}

void LinksTest::findLinks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, links);
    // Comparing whole lists also checks the order of the links and that there is none too many.
    QCOMPARE(Shown(text, viewer::FindLinks(text)), links);
}

// The header box's lines are NAME=value; "=" may be part of an address (VERP and SRS
// addresses hold several), but the field's name never is.
void LinksTest::findHeaderLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("links");
    QTest::newRow("bare address after the name")
        << QStringLiteral("TO=dev-list@example.net")
        << QStringList{QStringLiteral("dev-list@example.net=mailto:dev-list@example.net")};
    // The name is skipped on every line and not just the first, and one value may hold several
    // addresses.
    QTest::newRow("each line its own value")
        << QStringLiteral("FROM=Anna <anna@example.org>\nCC=bob@example.com, carl@example.net")
        << QStringList{QStringLiteral("anna@example.org=mailto:anna@example.org"),
                       QStringLiteral("bob@example.com=mailto:bob@example.com"),
                       QStringLiteral("carl@example.net=mailto:carl@example.net")};
    // Only the first "=" ends the field name; the four after it belong to the address. The two
    // adjacent literals form a single entry, text and then target.
    QTest::newRow("equals signs inside the value")
        << QStringLiteral("REPLY-TO=SRS0=x1=ab=example.org=list@srs.example.net")
        << QStringList{QStringLiteral("SRS0=x1=ab=example.org=list@srs.example.net="
                                      "mailto:SRS0=x1=ab=example.org=list@srs.example.net")};
    QTest::newRow("a URL in the subject")
        << QStringLiteral("SUBJECT=see https://example.org/?a=b\nDATE=Monday")
        << QStringList{QStringLiteral("https://example.org/?a=b")};
    // The empty value gives no link and must not run on into the next line. On that line the name
    // is empty, so the value starts right after the leading "=".
    QTest::newRow("an empty value, an empty name")
        << QStringLiteral("TO=\n=a@example.org")
        << QStringList{QStringLiteral("a@example.org=mailto:a@example.org")};
}

void LinksTest::findHeaderLinks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, links);
    QCOMPARE(Shown(text, viewer::FindHeaderLinks(text)), links);
}

// In the window: a recipient written without a display name is linked without "TO=", and
// Ctrl+click writes to that address.
void LinksTest::headerBoxLinksTheValueOnly()
{
    Harness h;
    h.Open(SharedDataFile("mailbox-list-archive.mbox"));
    QCOMPARE(h.errors, QStringList());
    const QString header = h.form.Memo1->toPlainText();
    // The line break in the search text ties "TO=" to the start of a line, and adding 1 steps over
    // it. If nothing is found, -1 becomes 0, which the next check rejects.
    const qsizetype to = header.indexOf(QStringLiteral("\nTO=dev-list@example.net")) + 1;
    QVERIFY(to > 0);
    // Skips the three characters of "TO=".
    const qsizetype address = to + 3;
    bool linked = false;
    for (const auto& highlight : h.form.Memo1->highlights()) {
        // No highlight may begin at the field name, and one must cover exactly the address:
        // checking only the second would miss an extra link that starts at "TO=".
        QVERIFY(highlight.start != to);
        linked = linked || (highlight.start == address &&
                            highlight.length == QStringLiteral("dev-list@example.net").size());
    }
    QVERIFY(linked);
    // Pending events run first, so that the rectangle asked for next matches the layout the click
    // will meet.
    QApplication::processEvents();
    QTest::mouseClick(h.form.Memo1->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      h.form.Memo1->positionRect(address + 1).center());
    QCOMPARE(h.opened, QList<QUrl>{QUrl(QStringLiteral("mailto:dev-list@example.net"))});
}

// In the boxes, links are underlined; over one the pointer is a hand and the tooltip names the
// whole address; Ctrl+click hands it to the desktop, a click places the caret there.
void LinksTest::ctrlClickOpensAndClickPlacesTheCaret()
{
    Harness h;
    h.Open(DataFile("links.eml"));
    QCOMPARE(h.errors, QStringList());
    viewer::TextView* body = h.form.Memo2;
    const QString url = QStringLiteral("https://intranet.example.org/reports?quarter=1&year=2026");
    // Highlights and positionRect count characters in this same plain text, so the index can be
    // used with both.
    const qsizetype start = body->toPlainText().indexOf(url);
    QVERIFY(start > 0);
    bool underlined = false;
    for (const auto& highlight : body->highlights()) {
        if (highlight.start == start && highlight.length == url.size())
            underlined = highlight.format.fontUnderline();
    }
    QVERIFY(underlined);
    QCOMPARE(h.form.Memo1->highlights().size(), std::size_t(2));
    QApplication::processEvents();
    const QPoint at = body->positionRect(start + 3).center();
    // A default rectangle has its centre at (0, 0), the null point; without this check the mouse
    // events below would go to the corner of the box.
    QVERIFY(!at.isNull());

    QTest::mouseMove(body->viewport(), at);
    QCOMPARE(body->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QHelpEvent help(QEvent::ToolTip, at, body->viewport()->mapToGlobal(at));
    QApplication::sendEvent(body->viewport(), &help);
    QVERIFY(QToolTip::isVisible());
    // The line break after the address shows that it is complete and has the first line to itself.
    QVERIFY2(QToolTip::text().startsWith(url + u'\n'), qPrintable(QToolTip::text()));
    QVERIFY(QToolTip::text().contains(QStringLiteral("Ctrl+click")));
    QToolTip::hideText();

    QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(h.opened, QList<QUrl>());
    // The click hits the middle of the character at start + 3, so the caret may settle on either
    // side of it, up to start + 4.
    QVERIFY(body->cursorPosition() >= start && body->cursorPosition() <= start + 4);
    QTest::mouseClick(body->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    // The list was still empty after the plain click, so its one entry comes from the click with
    // Ctrl.
    QCOMPARE(h.opened, QList<QUrl>{QUrl(url)});

    // Away from a link the pointer is the text one again, and Ctrl+click opens nothing.
    const QPoint away = body->positionRect(1).center();
    QTest::mouseMove(body->viewport(), away);
    QCOMPARE(body->viewport()->cursor().shape(), Qt::IBeamCursor);
    QTest::mouseClick(body->viewport(), Qt::LeftButton, Qt::ControlModifier, away);
    // The one entry is still the address opened before.
    QCOMPARE(h.opened.size(), 1);

    // The other links of the body: the ftp address without its closing parenthesis, and the
    // mailto address without its angle brackets.
    const QString ftp = QStringLiteral("ftp://files.example.org/pub/q1_(raw).csv");
    // The click goes to the last character, the "v" of ".csv", which shows that the link runs past
    // its inner parentheses to the very end.
    QTest::mouseClick(
        body->viewport(), Qt::LeftButton, Qt::ControlModifier,
        body->positionRect(body->toPlainText().indexOf(ftp) + ftp.size() - 1).center());
    const QString mail = QStringLiteral("mailto:figures@example.org");
    QTest::mouseClick(body->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      body->positionRect(body->toPlainText().indexOf(mail) + 1).center());
    // The exact list, in the order of the clicks, also shows that neither address took in the mark
    // that follows it in the text.
    QCOMPARE(h.opened, (QList<QUrl>{QUrl(url), QUrl(ftp), QUrl(mail)}));
    QCOMPARE(h.errors, QStringList());
}

VIEWER_TEST_MAIN(LinksTest)

#include "test_links.moc"
