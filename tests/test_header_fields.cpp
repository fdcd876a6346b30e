// The From, To, Cc, Reply-To, Subject and Date fields of the message's own header section.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classlib/DateTime.h"
#include "support.h"

using namespace mimedocs;
using Strings = std::vector<std::string>;

namespace {

// Dates in these tests are shown for UTC in en_US.
class HeaderFields : public testsupport::PinnedDateTest {
protected:
    // The arguments are the moment in UTC, not the clock time written in the message. The expected
    // text goes through FormatLongDateTime, so these tests pin the moment a Date field stands for
    // and leave the layout of the text to that function.
    static std::string Shown(int year, int month, int day, int hour, int minute, int second)
    {
        return FormatLongDateTime(EncodeDate(year, month, day) +
                                  EncodeTime(hour, minute, second, 0));
    }
};

}  // namespace

TEST_F(HeaderFields, EncodedFoldedFieldsAndTheDate)
{
    ParseFile("headers-folded.eml");
    // The list is compared in order and in full, so an extra entry fails as well. 10:00 at +0100
    // is 09:00 UTC in DATE, while GMTDate keeps the field's own text and zone. The tab in TO is
    // the white space of a fold, kept when the lines are joined.
    EXPECT_EQ(Header(), (Strings{
                            "SUBJECT=R\xc3\xa9union du lundi",
                            "FROM=Andr\xc3\xa9 <andre@example.fr>",
                            "TO=Alice <alice@example.org>,\tBob <bob@example.org>",
                            "DATE=" + Shown(2026, 12, 21, 9, 0, 0),
                            "GMTDate=Mon, 21 Dec 2026 10:00:00 +0100",
                        }));
    EXPECT_EQ(Body(), (Strings{"Bonjour,", "la r\xc3\xa9union est lundi."}))
        << "the folded Content-Type and Received lines still reach the entity";
}

TEST_F(HeaderFields, AnUnreadableDateKeepsItsTextAndTheRestOfTheMessage)
{
    ParseFile("headers-bad-date.eml");
    // Day 32 cannot be read as a date, so there is no DATE entry, but the raw text is still given
    // as GMTDate.
    EXPECT_EQ(Header(), (Strings{"FROM=Grace <grace@example.org>", "SUBJECT=Broken date",
                                 "GMTDate=Mon, 32 Dec 2026 10:00:00 +0000"}))
        << "a part's own From line never reaches Header";
    EXPECT_EQ(Body(), Strings{"The rest is still read."});

    // The first Date sets both entries. The second has day 0 and cannot be read, so GMTDate takes
    // its text and DATE has to go, or the two would describe different dates.
    Parse("Date: Mon, 21 Dec 2026 10:00:00 +0000\nDate: 0 Dec 2026\n\nbody\n");
    EXPECT_EQ(Header(), Strings{"GMTDate=0 Dec 2026"}) << "a bad Date removes the earlier DATE";
}

TEST_F(HeaderFields, ScanRules)
{
    struct Case {
        std::string name, message;
        // The whole of Header after the parse, in order; an empty list means that no field was
        // taken.
        Strings header;
    };
    // An emptied field loses its place: after Subject: one, From: f and an empty Subject, the
    // continuation " two" makes a new SUBJECT entry behind FROM, with its leading blank kept.
    // Joining keeps the white space of each continuation line, so "a", " " and "\t b" become "a \t
    // b". A date has to be read after its last continuation: "Thu, 11" alone is no date, yet DATE
    // must still stand before GMTDate.
    const std::vector<Case> cases = {
        {"order of first appearance",
         "Subject: s\nFrom: f\nDate: 1 Jan 2026 00:00:00 +0000\n\n",
         {"SUBJECT=s", "FROM=f", "DATE=" + Shown(2026, 1, 1, 0, 0, 0),
          "GMTDate=1 Jan 2026 00:00:00 +0000"}},
        {"names in any case", "fROM: f\nsubject: s\nTO: t\n\n", {"FROM=f", "SUBJECT=s", "TO=t"}},
        {"a colon without a space is a field", "From:f\nSubject:\n\n", {"FROM=f"}},
        {"spaces and tabs after the colon are no part of the text",
         "Subject: \t s\nTo:\tt\n\n",
         {"SUBJECT=s", "TO=t"}},
        {"a space before the colon makes no field", "Subject : s\n\n", {}},
        {"a later field replaces in place", "From: a\nTo: t\nFrom: b\n\n", {"FROM=b", "TO=t"}},
        {"an empty field removes the earlier one", "From: a\nTo: t\nFrom: \n\n", {"TO=t"}},
        {"an empty Date removes DATE and GMTDate",
         "Date: 1 Jan 2026 00:00:00 +0000\nTo: t\nDate: \n\n",
         {"TO=t"}},
        {"continuation lines join, blank-only lines too",
         "Subject: a\n \n\t b\nX-Y: z\n more\n\n",
         {"SUBJECT=a \t b"}},
        {"a continuation after an emptied field appends the value",
         "Subject: one\nFrom: f\nSubject: \n two\n\n",
         {"FROM=f", "SUBJECT= two"}},
        {"a folded date is read whole",
         "Date: Mon, 21 Dec 2026\n 10:00:00 +0000\n\n",
         {"DATE=" + Shown(2026, 12, 21, 10, 0, 0), "GMTDate=Mon, 21 Dec 2026 10:00:00 +0000"}},
        {"a date folded before a tab",
         "Date: Mon, 21 Dec 2026\n\t10:00:00 +0200\n\n",
         {"DATE=" + Shown(2026, 12, 21, 8, 0, 0), "GMTDate=Mon, 21 Dec 2026\t10:00:00 +0200"}},
        {"Cc and Reply-To, in the order they first appear",
         "Reply-To: r\nFrom: f\nCC: c\nreply-to: s\n\n",
         {"REPLY-TO=s", "FROM=f", "CC=c"}},
        {"a later Cc replaces in place, an empty one removes it",
         "Cc: a\nTo: t\ncc: b\nReply-To: r\nReply-To:\n\n",
         {"CC=b", "TO=t"}},
        {"a folded Cc is decoded and unfolded",
         "Cc: =?UTF-8?Q?J=C3=BCrgen?= <j@example.de>,\n =?UTF-8?Q?Zo=C3=AB?= <z@example.de>\n\n",
         {"CC=J\xc3\xbcrgen <j@example.de>, Zo\xc3\xab <z@example.de>"}},
        {"no other field whose name holds Cc or Reply-To",
         "Resent-Cc: x\nBcc: y\nReply-To-X: z\nIn-Reply-To: w\n\n",
         {}},
        {"a date folded after its day is read whole, DATE first",
         "Date: Thu, 11\n March 2027 10:00:00 +0100\nTo: t\n\n",
         {"DATE=" + Shown(2027, 3, 11, 9, 0, 0), "GMTDate=Thu, 11 March 2027 10:00:00 +0100",
          "TO=t"}},
        {"only the top-level header section", "X: 1\n\nFrom: in the body\n", {}},
    };
    // The cases share one fixture, so an entry left over from the message before would show up in
    // the next list.
    for (const auto& c : cases) {
        Parse(c.message);
        EXPECT_EQ(Header(), c.header) << c.name;
    }
}
