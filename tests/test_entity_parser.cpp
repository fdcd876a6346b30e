// The walk over MIME entities, on small fixture messages and inline variants of them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

using namespace mimedocs;
using testsupport::DataPath;
using testsupport::ReadFile;
using Strings = std::vector<std::string>;

// A message, and the Body entries and attachment names its parse gives.
struct MessageCase {
    // The name only labels a failure message. The message is a whole one, header lines first, so a
    // text that starts with a line feed has no header fields at all and its body begins on the
    // next line.
    std::string name, message;
    // Text without a transfer encoding gives one body entry per line, line end removed and empty
    // lines kept; a run of decoded text is a single entry that keeps its line breaks. The
    // attachment names cover attached parts and uuencoded files cut out of text alike, in the
    // order they were met.
    Strings body, attachments;
};

// Adds a table check to the shared fixture. Tests parse first and then read the result back
// through Body, AttachmentNames, Data and doc, so what they see belongs to the latest parse.
class EntityParser : public testsupport::MimeDocTest {
protected:
    // Checks the two views of one parse together, because a wrong decision usually shows in both:
    // a part taken for text by mistake adds an entry here and loses a name there. An empty list is
    // a real expectation, that nothing was added.
    void ExpectViews(const std::vector<MessageCase>& cases)
    {
        // The checks below are EXPECT and not ASSERT, so one failing case is reported by its name
        // and the rest of the table still runs.
        for (const MessageCase& c : cases) {
            // Each case relies on this parse replacing the result of the one before; entries left
            // over would make the exact comparisons fail.
            Parse(c.message);
            EXPECT_EQ(Body(), c.body) << c.name;
            EXPECT_EQ(AttachmentNames(), c.attachments) << c.name;
        }
    }
};

TEST_F(EntityParser, MultipartMessageWithTextHtmlAndNamedAttachment)
{
    ParseFile("parse-multipart-mixed.eml");
    EXPECT_EQ(Body(), (Strings{"This is a multi-part message in MIME format.", "", "Hello Bob,", "",
                               "the report is attached.", "<attached file:unknow1.html TEXT/HTML>",
                               "Hello Bob", "<attached file:report.pdf APPLICATION/PDF>"}))
        << "the preamble is text, each part in order (the HTML's text after its note), the "
           "epilogue dropped";
    EXPECT_EQ(AttachmentNames(), (Strings{"unknow1.html", "report.pdf"}));
    // The data keeps the line end as CR LF, while the HTML's text in the Body above has none.
    EXPECT_EQ(Data(0), "<p>Hello Bob</p>\r\n");
    EXPECT_EQ(doc.GetAttachment(0).ContentType, "TEXT/HTML");
    EXPECT_EQ(Data(1), ReadFile(DataPath("parse-multipart-mixed.pdf")))
        << "name= taken from the folded line after Content-Type";
    EXPECT_EQ(doc.GetAttachment(1).FileName, "report.pdf");
}

TEST_F(EntityParser, NestedMultipartWithQuotedPrintableText)
{
    ParseFile("parse-nested.eml");
    // The quoted-printable part comes out as one entry with its CR LF pairs inside, not as a line
    // each. The HTML part leaves only its note here, unlike in the mixed message above, where its
    // text follows the note.
    EXPECT_EQ(Body(), (Strings{"Caf\xc3\xa9 au lait, soft break and snake_case.\r\n== equals\r\n",
                               "<attached file:unknow1.html TEXT/HTML>",
                               "<attached file:unknow2.png IMAGE/PNG>"}));
    EXPECT_EQ(Data(0), "<p>Caf\xc3\xa9</p>\r\n");
    // The eight expected bytes themselves hold a CR LF, a control character and a byte above 0x7F,
    // so a decoder that treated the result as text lines would change them.
    EXPECT_EQ(Data(1), "\x89PNG\r\n\x1a\n") << "base64 groups run on over the line end";
    EXPECT_EQ(doc.GetAttachment(1).FileName, "unknow2.png");
}

TEST_F(EntityParser, UuencodedFileCutOutOfPlainText)
{
    ParseFile("parse-embedded-uu.eml");
    EXPECT_EQ(Body(),
              (Strings{"Here is the file:", "<included file:hello.txt>", "Regards,", "Dave"}));
    // ASSERT stops the test when the list differs, so the index 0 used below is known to exist.
    ASSERT_EQ(AttachmentNames(), (Strings{"hello.txt"}));
    EXPECT_EQ(Data(0), ReadFile(DataPath("parse-embedded-uu.txt")));
    // A file cut out of text has no entity header of its own, hence the empty type, and its note
    // says "included" without a type where a part's note says "attached" with one.
    EXPECT_EQ(doc.GetAttachment(0).ContentType, "");
}

TEST_F(EntityParser, UuencodeAttachmentSkipsLeadingBlankLinesAndStopsAtEnd)
{
    ParseFile("parse-uuencode-attachment.eml");
    EXPECT_EQ(Body(), (Strings{"<attached file:tool.bin APPLICATION/OCTET-STREAM>"}));
    std::string all;
    // The expected file is the 256 byte values in order, 0 to 255. Any value lost, masked to seven
    // bits or taken for a line end shows up; the zero byte counts too, since std::string compares
    // by length.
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
    // The second --b arrives while the part's header is still being read, before the empty line
    // that would end it, so there is no body to take text from.
    Parse(head + "--b\nContent-Type: text/plain\n--b\n");
    EXPECT_EQ(Body(), Strings{}) << "a text part cut off among its header lines has no text to add";
    // The text after --b-- and the second closing delimiter, which has a blank behind it, must
    // both leave nothing: only the line inside the part remains.
    Parse(head + "--b\n\npart\n--b--\nepilogue\n--b-- \n");
    EXPECT_EQ(Body(), Strings{"part"}) << "after a closing delimiter nothing is parsed";
    // In "--b --" the blank comes before the two dashes, so it neither closes nor delimits and
    // stays a line of the part, as --bx does. The part therefore runs to the end of the message.
    Parse(head + "--b\n\npart\n--bx\n--b --\n");
    EXPECT_EQ(Body(), (Strings{"part", "--bx", "--b --"}))
        << "only blanks may follow a delimiter; the unfinished last part is still parsed";
}

// A multipart body with a boundary but no line that delimits with it is text, under the
// entity's transfer encoding and charset; one with a delimiter line, or without a boundary,
// is split as ever.
TEST_F(EntityParser, MultipartWithABoundaryButNoDelimiterIsText)
{
    const std::string head = "Content-Type: multipart/mixed; boundary=\"b\"\n";
    // In the base64 case Y2Fm gives "caf" and 6Q0K gives E9 0D 0A; the charset then turns E9 into
    // é, so decoding must come before conversion. In the nested case the outer multipart is split
    // at --b, and only the inner one, which never meets --c, is read as text. The last two cases
    // expect nothing: without a boundary, or with an empty one, the fallback to text does not
    // apply, and lines ahead of a delimiter that never comes are not shown.
    const std::vector<MessageCase> cases = {
        {"lines as they stand",
         head + "\nno delimiter at all\n\nanywhere\n",
         {"no delimiter at all", "", "anywhere"},
         {}},
        {"delimiters two dashes short",
         head + "\nb\nContent-Type: text/plain\n\nshort\nb--\n",
         {"b", "Content-Type: text/plain", "", "short", "b--"},
         {}},
        {"its transfer encoding and charset",
         "Content-Type: multipart/mixed; boundary=b; charset=iso-8859-1\n"
         "Content-Transfer-Encoding: base64\n\nY2Fm6Q0K\n",
         {"caf\xc3\xa9\r\n"},
         {}},
        {"a uuencoded file in it is cut out",
         head + "\nsee\nbegin 644 hi.txt\n#2&DA\n`\nend\n",
         {"see", "<included file:hi.txt>"},
         {"hi.txt"}},
        {"a nested multipart",
         head + "\n--b\nContent-Type: multipart/alternative; boundary=c\n"
                "\ninner\n--b--\n",
         {"inner"},
         {}},
        {"a digest", "Content-Type: multipart/digest; boundary=d\n\nFrom: a\n", {"From: a"}, {}},
        {"an empty body", head + "\n", {}, {}},
        {"a closing delimiter alone delimits",
         head + "\npreamble\n--b--\nepilogue\n",
         {"preamble"},
         {}},
        {"a delimiter with blanks after it delimits",
         head + "\npreamble\n--b \t\n\npart\n",
         {"preamble", "part"},
         {}},
        {"no boundary: empty lines delimit",
         "Content-Type: multipart/mixed\n\nno empty line\nat all\n",
         {},
         {}},
        {"an empty boundary: lines of two dashes delimit",
         "Content-Type: multipart/mixed; boundary=\"\"\n\nno delimiter\n",
         {},
         {}},
    };
    ExpectViews(cases);
}

TEST_F(EntityParser, MultipartWithoutBoundarySplitsAtEmptyLines)
{
    // The first empty line ends the message header and the next one, after "preamble", delimits.
    // The empty line after Content-Type: text/plain ends that part's header instead of starting
    // another part, so "body" is its text. The line of two dashes leaves no entry.
    Parse("Content-Type: multipart/mixed\n\npreamble\n\nContent-Type: text/plain\n\nbody\n--\n");
    EXPECT_EQ(Body(), (Strings{"preamble", "body"}));
}

TEST_F(EntityParser, BoundaryOnlyAfterTheMultipartType)
{
    // The boundary sits on a continuation line, and a look-alike stands in an earlier field. Since
    // only "late" counts, --early and the lines after it are preamble, with the empty line among
    // them kept as an entry.
    Parse(
        "X-Note: boundary=early\nContent-Type: multipart/mixed;\n boundary=late\n\n"
        "--early\n\nnot a part\n--late\n\nreal part\n--late--\n");
    EXPECT_EQ(Body(), (Strings{"--early", "", "not a part", "real part"}));
}

TEST_F(EntityParser, PlainTextRules)
{
    // A uuencoded block counts only once its end line is found. Without one its lines go back to
    // the text, begin line included, and so does the empty line skipped ahead of it. With the
    // uuencode transfer encoding, a first line that is not a begin line is passed over and the
    // file has no name: its note is empty between colon and bracket, and its attachment name is
    // "*.". A begin line with digits alone uses them as the name, so "begin 644" names the file
    // 644.
    const std::vector<MessageCase> cases = {
        {"no content headers",
         "Subject: x\n\nline one\n\n  line two\n",
         {"line one", "", "  line two"},
         {}},
        {"charset parameter", "Content-Type: text/plain; charset=utf-8\n\ntext\n", {"text"}, {}},
        {"the type ends at white space",
         "Content-Type: text/plain ; charset=x\n\ntext\n",
         {"text"},
         {}},
        {"other text types are attachments, HTML with its text after its note",
         "Content-Type: text/html\n\n<b>x</b>\n",
         {"<attached file:unknow1.html TEXT/HTML>", "x"},
         {"unknow1.html"}},
        {"lower-case base64 encoding name",
         "Content-Transfer-Encoding: BASE64\n\naGVs\nbG8=\n",
         {"hello"},
         {}},
        {"quoted-printable text is one entry with its line breaks",
         "Content-Transfer-Encoding: Quoted-Printable\n\nfirst=\n line\nsecond\n\n",
         {"first line\r\nsecond\r\n\r\n"},
         {}},
        {"entity without body lines adds no entry",
         "Content-Transfer-Encoding: base64\n\n",
         {},
         {}},
        {"begin line with mode digits only",
         "\nbegin 644\nend\n",
         {"<included file:644>"},
         {"644"}},
        {"bare begin 6", "\nbegin 6\nend\n", {"<included file:6>"}, {"6"}},
        {"block without end is text again",
         "\nbefore\nbegin 644 a.txt\n#86)C\nafter\n",
         {"before", "begin 644 a.txt", "#86)C", "after"},
         {}},
        {"uuencode transfer encoding on a text body",
         "Content-Transfer-Encoding: x-uuencode\n\nfirst line not decoded\n#86)C\nend\nbegin 644 b.txt\n#86)C\nend\nplain\n",
         {"<included file:>", "<included file:b.txt>", "plain"},
         {"*.", "b.txt"}},
        {"uuencode transfer encoding after empty lines",
         "Content-Transfer-Encoding: x-uuencode\n\n\n\nbegin 644 hi.txt\n#:&DA\n`\nend\nafter\n",
         {"<included file:hi.txt>", "after"},
         {"hi.txt"}},
        {"uuencode transfer encoding, empty lines and then end",
         "Content-Transfer-Encoding: x-uuencode\n\n\nend\nafter\n",
         {"<included file:>", "after"},
         {"*."}},
        {"uuencode transfer encoding, empty lines and a block without end",
         "Content-Transfer-Encoding: x-uuencode\n\n\nbegin 644 hi.txt\n#:&DA\n",
         {"", "begin 644 hi.txt", "#:&DA"},
         {}},
    };
    ExpectViews(cases);
}

TEST_F(EntityParser, DecodedTextNeverExtendsAnotherEntry)
{
    // Four parts follow each other with no plain line between them, so text joined to a neighbour
    // would show. In the last part the uuencoded block stands undecoded among base64 lines:
    // VGV4dCB3aXRo and IGEgZmlsZToK give "Text with a file:" and a line feed, the block is cut
    // out, and YWZ0ZXI= gives "after" as a new entry.
    Parse(
        "Content-Type: multipart/mixed; boundary=b\n\n"
        "--b\nContent-Type: image/png; name=\"a.png\"\nContent-Transfer-Encoding: base64\n\niVBORw0KGgo=\n"
        "--b\nContent-Transfer-Encoding: quoted-printable\n\nafter=\n the note\n"
        "--b\nContent-Transfer-Encoding: quoted-printable\n\nsecond text\n"
        "--b\nContent-Transfer-Encoding: base64\n\nVGV4dCB3aXRo\nIGEgZmlsZToK\nbegin 644 f.txt\n#86)C\nend\nYWZ0ZXI=\n"
        "--b--\n");
    EXPECT_EQ(Body(),
              (Strings{"<attached file:a.png IMAGE/PNG>", "after the note\r\n", "second text\r\n",
                       "Text with a file:\n", "<included file:f.txt>", "after"}));
    // Index 0 is a.png, so the cut-out file is 1. The leading # of its line means three bytes (35
    // - 32), and 86)C holds the values 24, 22, 9 and 35, whose 24 bits are "abc".
    EXPECT_EQ(Data(1), "abc");
}

TEST_F(EntityParser, UnnamedAttachmentsAreNumberedByTheirPlaceAndEncodedNamesDecoded)
{
    // The number is the attachment's place among them all, not a count of unnamed ones: the third
    // has a name, so the next unnamed is unknow4. An empty name= counts as no name. A type without
    // a known extension gives none, as in unknow2. In the last part no semicolon parts x-note=1
    // from the name after it, and that name is not used.
    Parse(
        "Content-Type: multipart/mixed; boundary=b\n\n"
        "--b\nContent-Type: application/pdf\n\n%PDF\n"
        "--b\nContent-Type: application/x-no-extension\n\nraw\n"
        "--b\nContent-Type: application/pdf; name=\"=?UTF-8?B?UmVjaHRlIMO8YmVyLnBkZg==?=\"\n\nx\n"
        "--b\nContent-Type: application/pdf; name=\n\nx\n"
        "--b\nContent-Type: image/png;\n x-note=1\n name=\"too-far.png\"\n\nx\n"
        "--b--\n");
    EXPECT_EQ(AttachmentNames(), (Strings{"unknow1.pdf", "unknow2",
                                          "Rechte \xc3\xbc"
                                          "ber.pdf",
                                          "unknow4.pdf", "unknow5.png"}));
    EXPECT_EQ(Data(0), "%PDF\r\n") << "an entity without transfer encoding keeps its lines";
}

TEST_F(EntityParser, NestingDeeperThan32MultipartsIsKeptWholeAsAnAttachment)
{
    std::string message;
    const int levels = 40;
    // Each round writes a multipart header and its first delimiter, so the next round's
    // Content-Type line becomes the header of the part just opened. Boundaries run from l0 to l39.
    for (int i = 0; i < levels; ++i)
        message += "Content-Type: multipart/mixed; boundary=\"l" + std::to_string(i) + "\"\n\n--l" +
                   std::to_string(i) + "\n";
    message += "Content-Type: text/plain\n\ndeep text\n";
    // The delimiters close from the inside out, l39 first, so the message is complete and the
    // depth alone decides what happens.
    for (int i = levels - 1; i >= 0; --i)
        message += "--l" + std::to_string(i) + "--\n";
    Parse(message);
    ASSERT_EQ(AttachmentNames(), (Strings{"unknow1"}));
    // The text of the innermost part must not reach the Body; only the note of the multipart left
    // whole stands there.
    EXPECT_EQ(Body(), (Strings{"<attached file:unknow1 MULTIPART/MIXED>"}));
    const auto& record = doc.GetAttachment(0);
    EXPECT_EQ(record.ContentType, "MULTIPART/MIXED");
    // Boundaries count from 0, so the 33rd multipart is the one of l32. Its bytes begin at its
    // first delimiter, without its own header lines: five characters, CR LF and the first two of
    // the next Content-Type make nine.
    EXPECT_EQ(record.Data.Bytes().substr(0, 9), "--l32\r\nCo") << "the 33rd multipart, unsplit";
    EXPECT_NE(record.Data.Bytes().find("deep text\r\n"), std::string::npos);

    // 32 levels are still split all the way down.
    std::string shallow;
    // Boundaries l0 to l31 make exactly 32 multiparts, which with the check above pins the limit
    // from both sides. No closing delimiters are written, so the end of the message has to finish
    // all open parts.
    for (int i = 0; i < 32; ++i)
        shallow += "Content-Type: multipart/mixed; boundary=\"l" + std::to_string(i) + "\"\n\n--l" +
                   std::to_string(i) + "\n";
    shallow += "Content-Type: text/plain\n\ndeep text\n";
    Parse(shallow);
    EXPECT_EQ(Body(), (Strings{"deep text"}));
}

// Entity header fields as mailers write them (RFC 2045, RFC 2183, RFC 2231, RFC 5322).
TEST_F(EntityParser, EntityHeadersAsMailersWriteThem)
{
    // There is no line end after the type, so a case can go on with a parameter, as in ";\n
    // name=", or finish the header with an empty line.
    const std::string part = "--b\nContent-Type: application/pdf";
    // Folding inside quotes drops the line break and keeps the blank, so the boundary reads
    // "simple boundary". A name on a line without a leading blank is accepted only directly after
    // the field. Disposition decides before type: "attachment" turns text/plain into a file,
    // "inline" leaves it text even with a filename. In filename*, %D0%BE%D1%82 is percent-decoded
    // to the two letters от. An image part cut off in its header still gives its note and name,
    // whereas a cut-off text part adds nothing.
    const std::vector<MessageCase> cases = {
        {"a quoted boundary folded inside its quotes",
         "Content-type: multipart/mixed; boundary=\"simple\n boundary\"\n\n"
         "--simple boundary\n\npart\n--simple boundary--\n",
         {"part"},
         {}},
        {"a parameter on a continuation line",
         "Content-Type: multipart/mixed;\n\tboundary=b\n\n" + part +
             ";\n name=\"a.pdf\"\n\nx\n--b--\n",
         {"<attached file:a.pdf APPLICATION/PDF>"},
         {"a.pdf"}},
        {"no space after the colon",
         "Content-Type:multipart/alternative; boundary=\"aaa2\"\n\n--aaa2\n\nalt\n--aaa2--\n",
         {"alt"},
         {}},
        {"Pine's upper-case BOUNDARY",
         "Content-Type: MULTIPART/MIXED; BOUNDARY=\"8323328-1\"\n\n--8323328-1\n\npine\n--8323328-1--\n",
         {"pine"},
         {}},
        {"boundary only from the entity's own Content-Type",
         "X-Note: boundary=early\nContent-Type: multipart/mixed;\n xboundary=no; boundary=late\n\n"
         "--early\n\nnot a part\n--late\n\nreal part\n--late--\n",
         {"--early", "", "not a part", "real part"},
         {}},
        {"a later multipart type with a boundary of its own replaces the earlier one",
         "Content-Type: multipart/mixed; boundary=A\nContent-Type: multipart/alternative; "
         "boundary=B\n\n--A\n\nnot a part\n--B\n\nreal part\n--B--\n",
         {"--A", "", "not a part", "real part"},
         {}},
        {"a later multipart type without a boundary keeps the earlier one",
         "Content-Type: multipart/mixed; boundary=A\nContent-Type: multipart/alternative;\n"
         " charset=x\n\n--A\n\none\n--A--\n",
         {"one"},
         {}},
        {"a later type that is not multipart gives no boundary",
         "Content-Type: multipart/mixed; boundary=A\nContent-Type: text/plain; boundary=B\n\n"
         "--A\n\none\n--B\n--A--\n",
         {"one", "--B"},
         {}},
        {"an unquoted name ends at its semicolon",
         "Content-Type: text/html; name=file.html; charset=\"utf-8\"\n\n<p>\n",
         {"<attached file:file.html TEXT/HTML>"},
         {"file.html"}},
        {"blanks around the equals sign",
         "Content-Type: image/jpeg; Name = \"x.jpg\"\n\nx\n",
         {"<attached file:x.jpg IMAGE/JPEG>"},
         {"x.jpg"}},
        {"the type ends at white space",
         "Content-Type: text/plain ; name=\"patch\"\n\ndiff\n",
         {"diff"},
         {}},
        {"digest parts without a Content-Type are messages",
         "Content-Type: multipart/digest; boundary=d\n\npreamble\n--d\n\nFrom: a\n\nfirst\n"
         "--d\nContent-Type: text/plain\n\nplain part\n--d--\n",
         {"preamble", "<attached file:unknow1.eml MESSAGE/RFC822>", "plain part"},
         {"unknow1.eml"}},
        {"filename of a Content-Disposition anywhere in the header",
         "Content-Disposition: attachment; filename=\"report.pdf\"\nContent-Transfer-Encoding: base64\n"
         "Content-Type: application/pdf\n\nJVBERg==\n",
         {"<attached file:report.pdf APPLICATION/PDF>"},
         {"report.pdf"}},
        {"the disposition's filename before the type's name",
         "Content-Type: application/pdf; name=\"type.pdf\"\nContent-Disposition: attachment;\n"
         " filename*=UTF-8''%D0%BE%D1%82.pdf\n\nx\n",
         {"<attached file:от.pdf APPLICATION/PDF>"},
         {"от.pdf"}},
        {"encoded words in a quoted name",
         "Content-Type: application/pdf; name=\"=?ISO-8859-1?Q?R=E9sum=E9.pdf?=\"\n\nx\n",
         {"<attached file:Résumé.pdf APPLICATION/PDF>"},
         {"Résumé.pdf"}},
        {"the last Content-Type counts",
         "Content-Type: text/plain\nContent-Type: application/pdf; name=\"last.pdf\"\n\nx\n",
         {"<attached file:last.pdf APPLICATION/PDF>"},
         {"last.pdf"}},
        {"a name wrapped onto a line without its blank",
         "Content-Type: image/png;\nname=\"wrapped.png\"\n\nx\n",
         {"<attached file:wrapped.png IMAGE/PNG>"},
         {"wrapped.png"}},
        {"only the first line after the field",
         "Content-Type: image/png;\nx-note=1\nname=\"too-far.png\"\n\nx\n",
         {"<attached file:unknow1.png IMAGE/PNG>"},
         {"unknow1.png"}},
        {"a text file sent as an attachment",
         "Content-Type: text/plain\nContent-Disposition: ATTACHMENT; filename=\"notes.txt\"\n\nnote\n",
         {"<attached file:notes.txt TEXT/PLAIN>"},
         {"notes.txt"}},
        {"an unnamed text attachment",
         "Content-Disposition: attachment\n\nnote\n",
         {"<attached file:unknow1.txt TEXT/PLAIN>"},
         {"unknow1.txt"}},
        {"inline text stays text",
         "Content-Disposition: inline; filename=\"a.txt\"\n\nnote\n",
         {"note"},
         {}},
        {"a closing delimiter followed by text",
         "Content-Type: multipart/mixed; boundary=b\n\n" + part + "\n\n1234567\n--b-->\nepilogue\n",
         {"<attached file:unknow1.pdf APPLICATION/PDF>"},
         {"unknow1.pdf"}},
        {"other delimiters are still whole lines",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\n\none\n--bx\n--b text\n--b\t\n\ntwo\n--b--\n",
         {"one", "--bx", "--b text", "two"},
         {}},
        {"a part cut off among its header lines",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\n\nfirst\n--b\nContent-Type: image/png; name=\"cut.png\"\n",
         {"first", "<attached file:cut.png IMAGE/PNG>"},
         {"cut.png"}},
        {"a uuencode transfer encoding names its file",
         "Content-Transfer-Encoding: x-uuencode\n\nbegin 644 hi.txt\n#2&DA\n`\nend\nafter\n",
         {"<included file:hi.txt>", "after"},
         {"hi.txt"}},
    };
    ExpectViews(cases);
    // Parsed again because the table compares names and notes only. If --b--> did not close the
    // multipart, that line and the epilogue would be part of these bytes.
    Parse("Content-Type: multipart/mixed; boundary=b\n\n" + part +
          "\n\n1234567\n--b-->\nepilogue\n");
    EXPECT_EQ(Data(0), "1234567\r\n") << "the epilogue after a closing delimiter is not decoded";
    Parse("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: image/png\n");
    EXPECT_EQ(Data(0), "") << "a part cut off in its header has an empty body";
}

// Text for Body in its declared charset, converted to UTF-8; attachments keep their bytes.
TEST_F(EntityParser, TextBodiesInTheirDeclaredCharset)
{
    struct Case {
        std::string name, message;
        Strings body;
    };
    // Whether text labelled iso-8859-1 is really UTF-8 is decided once for the entity, over all
    // its text: one line with a lone EF makes the valid C3 A9 elsewhere read as two characters.
    // The begin line of a complete uuencoded block is not part of that text, so its 8-bit name
    // does not affect the decision and stays unconverted in the note. Without an end line it is
    // ordinary text, counts in the decision and is converted.
    const std::vector<Case> cases = {
        {"8bit koi8-r",
         "Content-Type: text/plain; charset=koi8-r\n\n\xfc\xd4\xcf\n\xd4\xc5\xd3\xd4\n",
         {"Это", "тест"}},
        {"quoted-printable iso-8859-15",
         "Content-Type: text/plain; charset=\"ISO-8859-15\"\n"
         "Content-Transfer-Encoding: quoted-printable\n\nPrix =A4 5\n",
         {"Prix € 5\r\n"}},
        {"base64 windows-1251",
         "Content-Type: text/plain; charset=windows-1251\n"
         "Content-Transfer-Encoding: base64\n\nz/Do4uXy\n",
         {"Привет"}},
        {"no charset: the bytes as they are", "Subject: x\n\ncaf\xe9\n", {"caf\xe9"}},
        {"utf-8 declared: the bytes as they are, valid or not",
         "Content-Type: text/plain; charset=utf-8\n\ncaf\xe9\n",
         {"caf\xe9"}},
        {"an unknown charset keeps the bytes",
         "Content-Type: text/plain; charset=x-mac-klingon\n\nq\xe9\n",
         {"q\xe9"}},
        {"mislabelled UTF-8 under iso-8859-1, the whole entity taken",
         "Content-Type: text/plain; charset=iso-8859-1\n\nascii line\ncaf\xc3\xa9\n",
         {"ascii line", "café"}},
        {"one invalid line makes the whole entity Windows-1252",
         "Content-Type: text/plain; charset=iso-8859-1\n\ncaf\xc3\xa9\nna\xefve\n",
         {"cafÃ©", "naïve"}},
        {"mislabelled UTF-8 beside a file with an 8-bit name",
         "Content-Type: text/plain; charset=iso-8859-1\n\ncaf\xc3\xa9\nbegin 644 r\xe9sum\xe9.txt\n"
         "\"8W8\n`\nend\n",
         {"café", "<included file:r\xe9sum\xe9.txt>"}},
        {"the same in quoted-printable",
         "Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n"
         "\ncaf=C3=A9\nbegin 644 r\xe9sum\xe9.txt\n\"8W8\n`\nend\n",
         {"café\r\n", "<included file:r\xe9sum\xe9.txt>"}},
        {"a begin line without end is text, and is read with it",
         "Content-Type: text/plain; charset=iso-8859-1\n\ncaf\xc3\xa9\nbegin 644 r\xe9sum\xe9.txt\n",
         {"cafÃ©", "begin 644 résumé.txt"}},
        {"text after the file still counts",
         "Content-Type: text/plain; charset=iso-8859-1\n\ncaf\xc3\xa9\nbegin 644 f\n\"8W8\n`\nend\n"
         "na\xefve\n",
         {"cafÃ©", "<included file:f>", "naïve"}},
        {"an embedded uuencoded file is not converted",
         "Content-Type: text/plain; charset=koi8-r\n\n\xfc\xd4\xcf\nbegin 644 f.bin\n#____\nend\n\xd4\xc5\xd3\xd4\n",
         {"Это", "<included file:f.bin>", "тест"}},
        {"decoded text around a uuencoded file",
         "Content-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: quoted-printable\n\n"
         "=FC=D4=CF\nbegin 644 f.bin\n#____\nend\n=D4=C5=D3=D4\n",
         {"Это\r\n", "<included file:f.bin>", "тест\r\n"}},
    };
    for (const auto& c : cases) {
        Parse(c.message);
        EXPECT_EQ(Body(), c.body) << c.name;
    }
    // This reads the result of the last case in the table, so a case added after it would have to
    // carry the same file. The line #____ holds three bytes of four sixes-of-bits all set, 63
    // each, which gives FF FF FF; converted from koi8-r they would be Cyrillic letters.
    EXPECT_EQ(Data(0), "\xff\xff\xff") << "the uuencoded bytes are the file's";

    // The same koi8-r bytes as in the first case, but the disposition makes the part an
    // attachment; the declared charset is then left unused and only the line end becomes CR LF.
    Parse(
        "Content-Type: text/plain; charset=koi8-r\nContent-Disposition: attachment\n\n\xfc\xd4\xcf\n");
    EXPECT_EQ(Data(0), "\xfc\xd4\xcf\r\n") << "an attachment's bytes are never converted";
}
