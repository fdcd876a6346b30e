// Hostile HTML and TNEF parts through the whole parse: shapes that would make libxml2 slow or
// deep, and winmail.dat streams that lie about their sizes or nest without end. Each must
// parse to the output checked here; their time and memory are measured in
// bench/bench_html_tnef.cpp.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Encoders.h"
#include "TnefWriter.h"
#include "support.h"

using Strings = std::vector<std::string>;
using W = testsupport::TnefWriter;

namespace {

class HostileParts : public testsupport::MimeDocTest {
protected:
    // A message of one HTML part.
    void ParseHtml(const std::string& html) { Parse("Content-Type: text/html\n\n" + html + "\n"); }

    // A message of one winmail.dat.
    void ParseTnef(const std::string& stream)
    {
        std::string message =
            "Content-Type: application/ms-tnef\n"
            "Content-Transfer-Encoding: base64\n\n";
        for (const std::string& line : testsupport::Base64Lines(stream))
            message += line + "\n";
        Parse(message);
    }
};

std::string Repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

const std::string kNote = "<attached file:unknow1.html TEXT/HTML>";

}  // namespace

TEST_F(HostileParts, HtmlShapesThatWouldMakeTheParserSlowEndTheRenderingThere)
{
    struct Case {
        const char* what;
        std::string html;
        Strings body;
    };
    std::string attributes = "<p";
    for (int i = 0; i < 100000; ++i)
        attributes += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    const std::vector<Case> cases = {
        {"100,000 nested elements",
         "<p>top</p>" + Repeat("<div>", 100000) + "deep",
         {kNote, "top"}},
        {"100,000 open formatting elements and stray end tags",
         "<p>top</p>" + Repeat("<b>", 100000) + Repeat("</i>", 100000) + "after",
         {kNote, "top"}},
        {"one tag of 100,000 attributes", "<p>top</p>" + attributes + ">after</p>", {kNote, "top"}},
        {"a megabyte tag is read",
         "<p>top</p><a href=\"https://x.example/" + std::string(1 << 20, 'x') + "\">link</a>after",
         {kNote, "top", "", "link <https://x.example/" + std::string(1 << 20, 'x') + ">after"}},
        {"an unclosed comment of a megabyte",
         "<p>top</p><!--" + std::string(1 << 20, 'c') + "<p>hidden</p>",
         {kNote, "top"}},
        {"a megabyte of text in one line",
         "<p>" + Repeat("word ", 200000) + "</p>",
         {kNote, Repeat("word ", 199999) + "word"}},
        {"nesting under the limit is rendered whole",
         Repeat("<div>", 200) + "deep" + Repeat("</div>", 200) + "after",
         {kNote, "deep", "after"}},
    };
    for (const Case& c : cases) {
        ParseHtml(c.html);
        EXPECT_EQ(Body(), c.body) << c.what;
        ASSERT_EQ(AttachmentNames(), (Strings{"unknow1.html"})) << c.what;
        EXPECT_EQ(Data(0), c.html + "\r\n") << c.what << ": the HTML itself is kept whole";
    }
}

TEST_F(HostileParts, AfterAPartCutShortTheMessageRendersNoMoreHtml)
{
    // A tag of 3,000 attributes within one chunk of the parser's input is read whole before
    // its attributes can be counted; a thousand such parts would pay that a thousand times.
    std::string tag = "<p";
    for (int i = 0; i < 3000; ++i)
        tag += " a" + std::to_string(i);
    const std::string hostile = "<p>cut</p>" + tag + ">after</p>";
    std::string message = "Content-Type: multipart/mixed; boundary=\"b\"\n\n";
    for (const std::string& html :
         {std::string("<p>one</p>"), hostile, hostile, std::string("<p>four</p>")})
        message += "--b\nContent-Type: text/html\n\n" + html + "\n";
    Parse(message + "--b--\n");
    EXPECT_EQ(Body(), (Strings{"<attached file:unknow1.html TEXT/HTML>", "one",
                               "<attached file:unknow2.html TEXT/HTML>", "cut",
                               "<attached file:unknow3.html TEXT/HTML>",
                               "<attached file:unknow4.html TEXT/HTML>"}));
    EXPECT_EQ(Data(3), "<p>four</p>\r\n") << "the parts stay attachments";
}

TEST_F(HostileParts, TnefStreamsThatLieOrNestAddOnlyWhatTheyHold)
{
    // A file whose length runs past the end of the stream.
    std::string lying = W().Bytes();
    lying += '\x02';
    W::U32(lying, W::attAttachData);
    W::U32(lying, 0xFFFFFFF0);
    lying += "short";
    ParseTnef(lying);
    EXPECT_EQ(AttachmentNames(), (Strings{"unknow1"}));

    // A property list that claims four billion properties.
    std::string properties;
    W::U32(properties, 0xFFFFFFFF);
    ParseTnef(W().Attribute(W::kAttachment, W::attAttachment, properties).Bytes());
    EXPECT_EQ(AttachmentNames(), (Strings{"unknow1"}));

    // Messages inside messages a thousand deep: one level is read.
    std::string stream = W().File("DEEPEST.TXT", "deepest", W::Properties()).Bytes();
    for (int i = 0; i < 1000; ++i)
        stream = W().File("LEVEL" + std::to_string(i) + ".TXT", "x", W::Properties())
                     .Message("inner", stream)
                     .Bytes();
    ParseTnef(stream);
    EXPECT_EQ(AttachmentNames(), (Strings{"unknow1", "LEVEL999.TXT", "LEVEL998.TXT"}));

    // A hundred thousand empty files.
    W many;
    for (int i = 0; i < 100000; ++i)
        many.File("", "", W::Properties());
    ParseTnef(many.Bytes());
    ASSERT_EQ(doc.Attachments().Count(), 100001);
    EXPECT_EQ(doc.Attachments()[100000], "unknow100001.bin");
    EXPECT_EQ(doc.Body().Count(), 100001);
}
