// The document itself: the split of header section and body, parsing on every change of
// Source, and the lifetime of the views and records.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

using namespace mimedocs;
using Strings = std::vector<std::string>;

class MimeDoc : public testsupport::MimeDocTest {};

TEST_F(MimeDoc, HeaderSectionEndsAtTheFirstLineOfLengthZero)
{
    struct Case {
        std::string name, message;
        Strings body;
    };
    const std::vector<Case> cases = {
        {"no empty line: all header", "X-A: 1\nplain words\n", {}},
        {"first line empty: all body", "\nX-A: 1\n\nsecond\n", {"X-A: 1", "", "second"}},
        {"a line of blanks is a header line", "X-A: 1\n \t\nstill header\n\nbody\n", {"body"}},
        {"later empty lines are body lines", "X-A: 1\n\n\nbody\n\n", {"", "body", ""}},
    };
    for (const auto& c : cases) {
        Parse(c.message);
        EXPECT_EQ(Body(), c.body) << c.name;
    }
    Parse("X-A: 1\n \t\nContent-Type: text/html\n\n<p>\n");
    EXPECT_EQ(AttachmentNames(), Strings{"unknow1.html"})
        << "the header lines after a blank line still reach the entity";
}

TEST_F(MimeDoc, EveryChangeOfSourceParsesAgain)
{
    doc.Source().Add("Content-Type: text/html");
    doc.Source().Add("");
    doc.Source().Add("<p>one</p>");
    EXPECT_EQ(AttachmentNames(), Strings{"unknow1.html"});
    EXPECT_EQ(Data(0), "<p>one</p>\r\n");

    StringList same;
    same.Assign(doc.Source());
    doc.SetSource(same);
    EXPECT_EQ(AttachmentNames(), Strings{"unknow1.html"}) << "numbering starts again from 1";

    doc.Source().Put(0, "Content-Type: text/plain");
    EXPECT_EQ(AttachmentNames(), Strings{});
    EXPECT_EQ(Body(), Strings{"<p>one</p>"});
}

TEST_F(MimeDoc, ClearEmptiesEveryView)
{
    ParseFile("parse-multipart-mixed.eml");
    ASSERT_EQ(doc.Attachments().Count(), 2);
    doc.Clear();
    EXPECT_EQ(doc.Source().Count(), 0);
    EXPECT_EQ(Body(), Strings{});
    EXPECT_EQ(AttachmentNames(), Strings{});

    doc.Body().Add("written directly");
    doc.Header().Add("X=1");
    doc.Clear();
    EXPECT_EQ(Body(), Strings{}) << "Clear on an empty Source still empties the views";
    EXPECT_EQ(Header(), Strings{});
}

TEST_F(MimeDoc, SettersCopyIntoTheDocumentsOwnLists)
{
    StringList lines;
    lines.Add("Subject: kept apart");
    lines.Add("");
    lines.Add("text");
    doc.SetSource(lines);
    lines.Put(2, "changed");
    EXPECT_EQ(Body(), Strings{"text"});

    doc.SetBody(lines);
    EXPECT_EQ(Body(), (Strings{"Subject: kept apart", "", "changed"}))
        << "writing Body parses nothing";
    doc.SetHeader(lines);
    EXPECT_EQ(doc.Header().Count(), 3);
}

TEST_F(MimeDoc, GetAttachmentOutsideTheListRaisesTheListError)
{
    ParseFile("parse-multipart-mixed.eml");
    EXPECT_EQ(doc.GetAttachment(1).FileName, "report.pdf");
    for (int index : {-1, 2}) {
        try {
            doc.GetAttachment(index);
            FAIL();
        } catch (const EStringListError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Indice de liste hors limites (" + std::to_string(index) + ")");
        }
    }
}
