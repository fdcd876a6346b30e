// The walk over MIME entities, on small fixture messages and inline variants of them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

using namespace mimedocs;
using testsupport::DataPath;
using testsupport::ReadFile;
using Strings = std::vector<std::string>;

class EntityParser : public testsupport::MimeDocTest {};

TEST_F(EntityParser, MultipartMessageWithTextHtmlAndNamedAttachment)
{
    ParseFile("parse-multipart-mixed.eml");
    EXPECT_EQ(Body(), (Strings{"This is a multi-part message in MIME format.", "",
                               "Hello Bob,", "", "the report is attached.",
                               "<attached file:unknow1.html TEXT/HTML>",
                               "<attached file:report.pdf APPLICATION/PDF>"}))
        << "the preamble is text, each part in order, the epilogue dropped";
    EXPECT_EQ(AttachmentNames(), (Strings{"unknow1.html", "report.pdf"}));
    EXPECT_EQ(Data(0), "<p>Hello Bob</p>\r\n");
    EXPECT_EQ(doc.GetAttachment(0).ContentType, "TEXT/HTML");
    EXPECT_EQ(Data(1), ReadFile(DataPath("parse-multipart-mixed.pdf")))
        << "name= taken from the folded line after Content-Type";
    EXPECT_EQ(doc.GetAttachment(1).FileName, "report.pdf");
}

TEST_F(EntityParser, NestedMultipartWithQuotedPrintableText)
{
    ParseFile("parse-nested.eml");
    EXPECT_EQ(Body(), (Strings{"Caf\xc3\xa9 au lait, soft break and snake_case.\r\n== equals\r\n",
                               "<attached file:unknow1.html TEXT/HTML>",
                               "<attached file:unknow2.png IMAGE/PNG>"}));
    EXPECT_EQ(Data(0), "<p>Caf\xc3\xa9</p>\r\n");
    EXPECT_EQ(Data(1), "\x89PNG\r\n\x1a\n") << "base64 groups run on over the line end";
    EXPECT_EQ(doc.GetAttachment(1).FileName, "unknow2.png");
}

TEST_F(EntityParser, UuencodedFileCutOutOfPlainText)
{
    ParseFile("parse-embedded-uu.eml");
    EXPECT_EQ(Body(), (Strings{"Here is the file:", "<included file:hello.txt>", "Regards,", "Dave"}));
    ASSERT_EQ(AttachmentNames(), (Strings{"hello.txt"}));
    EXPECT_EQ(Data(0), ReadFile(DataPath("parse-embedded-uu.txt")));
    EXPECT_EQ(doc.GetAttachment(0).ContentType, "");
}

TEST_F(EntityParser, UuencodeAttachmentSkipsLeadingBlankLinesAndStopsAtEnd)
{
    ParseFile("parse-uuencode-attachment.eml");
    EXPECT_EQ(Body(), (Strings{"<attached file:tool.bin APPLICATION/OCTET-STREAM>"}));
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    EXPECT_EQ(Data(0), all) << "X-UUENCODE in capitals is uuencode; lines after end are ignored";
}

TEST_F(EntityParser, TruncatedMultipartKeepsItsLastPartAndDelimitersMayCarryBlanks)
{
    ParseFile("parse-truncated.eml");
    EXPECT_EQ(Body(), (Strings{"first part", "second part, the message was cut here"}));
}

TEST_F(EntityParser, MultipartBodiesThatAddNothing)
{
    const std::string head = "Content-Type: multipart/mixed; boundary=\"b\"\n\n";
    Parse(head + "no delimiter at all\nanywhere\n");
    EXPECT_EQ(Body(), Strings{}) << "a body without any delimiter line";
    Parse(head + "--b\nContent-Type: text/plain\n--b\n");
    EXPECT_EQ(Body(), Strings{}) << "a body that ends among part headers";
    Parse(head + "--b\n\npart\n--b--\nepilogue\n--b-- \n");
    EXPECT_EQ(Body(), Strings{"part"}) << "after a closing delimiter nothing is parsed";
    Parse(head + "--b\n\npart\n--bx\n--b --\n");
    EXPECT_EQ(Body(), (Strings{"part", "--bx", "--b --"}))
        << "only blanks may follow a delimiter; the unfinished last part is still parsed";
}

TEST_F(EntityParser, MultipartWithoutBoundarySplitsAtEmptyLines)
{
    Parse("Content-Type: multipart/mixed\n\npreamble\n\nContent-Type: text/plain\n\nbody\n--\n");
    EXPECT_EQ(Body(), (Strings{"preamble", "body"}));
}

TEST_F(EntityParser, BoundaryOnlyAfterTheMultipartType)
{
    Parse("X-Note: boundary=early\nContent-Type: multipart/mixed;\n boundary=late\n\n"
          "--early\n\nnot a part\n--late\n\nreal part\n--late--\n");
    EXPECT_EQ(Body(), (Strings{"--early", "", "not a part", "real part"}));
}

TEST_F(EntityParser, PlainTextRules)
{
    struct Case {
        std::string name, message;
        Strings body, attachments;
    };
    const std::vector<Case> cases = {
        {"no content headers", "Subject: x\n\nline one\n\n  line two\n",
         {"line one", "", "  line two"}, {}},
        {"charset parameter", "Content-Type: text/plain; charset=utf-8\n\ntext\n", {"text"}, {}},
        {"the type ends at white space", "Content-Type: text/plain ; charset=x\n\ntext\n",
         {"text"}, {}},
        {"other text types are attachments", "Content-Type: text/html\n\n<b>x</b>\n",
         {"<attached file:unknow1.html TEXT/HTML>"}, {"unknow1.html"}},
        {"lower-case base64 encoding name", "Content-Transfer-Encoding: BASE64\n\naGVs\nbG8=\n",
         {"hello"}, {}},
        {"quoted-printable text is one entry with its line breaks",
         "Content-Transfer-Encoding: Quoted-Printable\n\nfirst=\n line\nsecond\n\n",
         {"first line\r\nsecond\r\n\r\n"}, {}},
        {"entity without body lines adds no entry", "Content-Transfer-Encoding: base64\n\n", {}, {}},
        {"begin line with mode digits only", "\nbegin 644\nend\n", {"<included file:644>"}, {"644"}},
        {"bare begin 6", "\nbegin 6\nend\n", {"<included file:6>"}, {"6"}},
        {"block without end is text again", "\nbefore\nbegin 644 a.txt\n#86)C\nafter\n",
         {"before", "begin 644 a.txt", "#86)C", "after"}, {}},
        {"uuencode transfer encoding on a text body",
         "Content-Transfer-Encoding: x-uuencode\n\nfirst line not decoded\n#86)C\nend\nbegin 644 b.txt\n#86)C\nend\nplain\n",
         {"<included file:>", "<included file:b.txt>", "plain"}, {"*.", "b.txt"}},
    };
    for (const auto& c : cases) {
        Parse(c.message);
        EXPECT_EQ(Body(), c.body) << c.name;
        EXPECT_EQ(AttachmentNames(), c.attachments) << c.name;
    }
}

TEST_F(EntityParser, DecodedTextNeverExtendsAnotherEntry)
{
    Parse("Content-Type: multipart/mixed; boundary=b\n\n"
          "--b\nContent-Type: image/png; name=\"a.png\"\nContent-Transfer-Encoding: base64\n\niVBORw0KGgo=\n"
          "--b\nContent-Transfer-Encoding: quoted-printable\n\nafter=\n the note\n"
          "--b\nContent-Transfer-Encoding: quoted-printable\n\nsecond text\n"
          "--b\nContent-Transfer-Encoding: base64\n\nVGV4dCB3aXRo\nIGEgZmlsZToK\nbegin 644 f.txt\n#86)C\nend\nYWZ0ZXI=\n"
          "--b--\n");
    EXPECT_EQ(Body(), (Strings{"<attached file:a.png IMAGE/PNG>", "after the note\r\n", "second text\r\n",
                               "Text with a file:\n", "<included file:f.txt>", "after"}));
    EXPECT_EQ(Data(1), "abc");
}

TEST_F(EntityParser, UnnamedAttachmentsAreNumberedByTheirPlaceAndEncodedNamesDecoded)
{
    Parse("Content-Type: multipart/mixed; boundary=b\n\n"
          "--b\nContent-Type: application/pdf\n\n%PDF\n"
          "--b\nContent-Type: application/x-no-extension\n\nraw\n"
          "--b\nContent-Type: application/pdf; name=\"=?UTF-8?B?UmVjaHRlIMO8YmVyLnBkZg==?=\"\n\nx\n"
          "--b\nContent-Type: application/pdf; name=\n\nx\n"
          "--b\nContent-Type: image/png;\n x-note=1\n name=\"too-far.png\"\n\nx\n"
          "--b--\n");
    EXPECT_EQ(AttachmentNames(), (Strings{"unknow1.pdf", "unknow2", "Rechte \xc3\xbc" "ber.pdf",
                                          "unknow4.pdf", "unknow5.png"}));
    EXPECT_EQ(Data(0), "%PDF\r\n") << "an entity without transfer encoding keeps its lines";
}

TEST_F(EntityParser, NestingDeeperThan32MultipartsIsKeptWholeAsAnAttachment)
{
    std::string message;
    const int levels = 40;
    for (int i = 0; i < levels; ++i)
        message += "Content-Type: multipart/mixed; boundary=\"l" + std::to_string(i) + "\"\n\n--l" +
                   std::to_string(i) + "\n";
    message += "Content-Type: text/plain\n\ndeep text\n";
    for (int i = levels - 1; i >= 0; --i)
        message += "--l" + std::to_string(i) + "--\n";
    Parse(message);
    ASSERT_EQ(AttachmentNames(), (Strings{"unknow1"}));
    EXPECT_EQ(Body(), (Strings{"<attached file:unknow1 MULTIPART/MIXED>"}));
    const auto& record = doc.GetAttachment(0);
    EXPECT_EQ(record.ContentType, "MULTIPART/MIXED");
    EXPECT_EQ(record.Data.Bytes().substr(0, 9), "--l32\r\nCo") << "the 33rd multipart, unsplit";
    EXPECT_NE(record.Data.Bytes().find("deep text\r\n"), std::string::npos);

    // 32 levels are still split all the way down.
    std::string shallow;
    for (int i = 0; i < 32; ++i)
        shallow += "Content-Type: multipart/mixed; boundary=\"l" + std::to_string(i) + "\"\n\n--l" +
                   std::to_string(i) + "\n";
    shallow += "Content-Type: text/plain\n\ndeep text\n";
    Parse(shallow);
    EXPECT_EQ(Body(), (Strings{"deep text"}));
}
