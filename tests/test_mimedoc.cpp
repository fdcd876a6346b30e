// The document itself: the split of header section and body, parsing on every change of
// Source, and the lifetime of the views and records.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Encoders.h"
#include "parse/Parse.h"
#include "support.h"

using namespace mimedocs;
using Strings = std::vector<std::string>;

class MimeDoc : public testsupport::MimeDocTest {};
class PinnedDate : public testsupport::PinnedDateTest {};

TEST_F(MimeDoc, HeaderSectionEndsAtTheFirstLineOfLengthZero)
{
    struct Case {
        std::string name, message;
        Strings body;
    };
    // In the third case the line of a blank and a tab has length two, so the header runs on to the
    // really empty line and only "body" is left. In the last, just the first empty line is
    // consumed as separator; the others come back as "".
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
    // The type has to be read from below the line of blanks: as text/html it turns the body into
    // an attachment with a generated name.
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
    // The source line carries no line ending; the decoded data gains CR LF.
    EXPECT_EQ(Data(0), "<p>one</p>\r\n");

    StringList same;
    same.Assign(doc.Source());
    // The lines are equal to those already held, yet they are parsed anew and the old record is
    // dropped, or the list would show two names.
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

    // These lines go into the views while Source stays empty, so Clear cannot count on Source
    // having changed.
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

namespace {

// A sink that takes every entry as the parse gives it, its decoded texts made at once.
class EagerSink : public MessageSink {
public:
    Strings body, attachments;

    Strings Header() const
    {
        Strings entries;
        for (const std::string_view entry : header_.Lines())
            entries.emplace_back(entry);
        return entries;
    }

    StringList& HeaderValues() override { return header_; }
    void AddBody(std::string_view line) override { body.emplace_back(line); }
    void AddBodyOwned(std::string&& text) override { body.push_back(std::move(text)); }
    TAttachment& NewAttachment(std::string contentType, std::string fileName) override
    {
        records_.push_back(std::make_unique<TAttachment>());
        records_.back()->ContentType = std::move(contentType);
        records_.back()->FileName = std::move(fileName);
        return *records_.back();
    }
    void ListAttachment(TAttachment& record) override
    {
        attachments.push_back(record.DisplayName());
    }

private:
    StringList header_;
    std::vector<std::unique_ptr<TAttachment>> records_;
};

std::string Joined(const Strings& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Paragraphs of random text with accents, `size` bytes in all, as quoted-printable lines.
std::string QuotedPrintableText(std::size_t size, unsigned seed)
{
    std::string text;
    for (unsigned k = 0; text.size() < size; ++k)
        text += Joined(testsupport::QuotedPrintableLines(testsupport::RandomText(2000, seed + k)));
    return text;
}

std::string Part(const std::string& headers, const std::string& body)
{
    return "--b\n" + headers + "\n\n" + body;
}

}  // namespace

// A large base64 or quoted-printable text is decoded when Body is first read, not during the
// parse: the entries, their order and the attachments (the files cut out of the text among
// them, listed at once) are those of a parse that decodes at once, for large texts and small,
// converted or not, with entries of other parts after them.
TEST_F(MimeDoc, DecodedTextsMadeWhenBodyIsReadAreThoseOfTheParse)
{
    const std::string file = "begin 644 inside.bin\n" +
                             Joined(testsupport::UULines(testsupport::RandomBytes(5000, 3))) +
                             "`\nend\n";
    auto message = [&](std::size_t size) {
        return "Content-Type: multipart/mixed; boundary=b\n\n" +
               Part(
                   "Content-Type: text/plain; charset=iso-8859-1\n"
                   "Content-Transfer-Encoding: quoted-printable",
                   QuotedPrintableText(size, 1) + file + QuotedPrintableText(size, 2)) +
               Part("Content-Type: text/plain", "a line after it\n\nand one more\n") +
               Part(
                   "Content-Type: text/plain; charset=utf-8\n"
                   "Content-Transfer-Encoding: quoted-printable",
                   QuotedPrintableText(size, 5)) +
               Part("Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64",
                    Joined(testsupport::Base64Lines(testsupport::RandomText(size, 4)))) +
               Part("Content-Type: text/html", "<p>rendered after them</p>\n") +
               Part(
                   "Content-Type: application/octet-stream; name=a.bin\n"
                   "Content-Transfer-Encoding: base64",
                   Joined(testsupport::Base64Lines("data"))) +
               "--b--\n";
    };
    // Past 2 MiB a quoted-printable text is decoded in parts, on several threads.
    for (const std::size_t size : {std::size_t{3000}, std::size_t{400000}, std::size_t{2200000}}) {
        Parse(message(size));
        StringList lines;
        lines.SetText(message(size));
        EagerSink eager;
        mimedocs::Parse(lines.AsOneRun(), eager);
        EXPECT_EQ(AttachmentNames(), eager.attachments) << size;
        EXPECT_EQ(AttachmentNames(), (Strings{"inside.bin", "unknow2.html", "a.bin"})) << size;
        ASSERT_EQ(Body(), eager.body) << size;
        EXPECT_EQ(doc.Body().Count(), 11) << size;
    }
}

// DATE is formatted when Header is first read, not during the parse: the entries and their
// order are those of a parse that formats at once, whatever the Date lines give and wherever
// they stand; a header set by hand is left as it was given.
TEST_F(PinnedDate, DateFormattedWhenHeaderIsReadIsThatOfTheParse)
{
    const std::string valid = "Date: Mon, 21 Dec 2026 10:00:00 +0100\n";
    const std::string invalid = "Date: sometime soon\n";
    const std::string folded = "Date: Tue, 22 Dec 2026\n 08:30:00 -0500\n";
    const std::string subject = "Subject: between\n";
    const std::vector<std::string> headers = {
        valid,
        invalid,
        "Date:\n",
        folded,
        valid + subject + invalid,
        invalid + subject + valid,
        valid + subject + folded,
        "From: a@example.org\n" + invalid + subject + valid + invalid,
    };
    for (const std::string& header : headers) {
        const std::string message = header + "\nbody\n";
        Parse(message);
        StringList lines;
        lines.SetText(message);
        EagerSink eager;
        mimedocs::Parse(lines.AsOneRun(), eager);
        EXPECT_EQ(Header(), eager.Header()) << header;
    }

    Parse(valid + "\nbody\n");
    StringList given;
    given.Add("DATE=as given");
    doc.SetHeader(given);
    EXPECT_EQ(Header(), Strings{"DATE=as given"});
}

// Body not yet read keeps the loaded text it decodes from, so a change of Source inside an
// update bracket, which parses nothing until it closes, cannot take it away.
TEST_F(MimeDoc, BodyLeftToDecodeOutlivesAChangeOfSource)
{
    const std::string text = testsupport::RandomText(400000, 7);
    Parse("Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n" +
          Joined(testsupport::Base64Lines(text)));
    doc.Source().BeginUpdate();
    doc.Source().Clear();
    doc.Source().Add("Subject: another");
    ASSERT_EQ(doc.Body().Count(), 1);
    EXPECT_TRUE(doc.Body()[0] == text);
    doc.Source().EndUpdate();
    EXPECT_EQ(Body(), Strings{});
}
