// What the parse shows of the inside of some parts: the text of HTML parts that are not an
// alternative to plain text, and the files of a winmail.dat listed as attachments of their own.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Encoders.h"
#include "TnefWriter.h"
#include "support.h"

using Strings = std::vector<std::string>;
using W = testsupport::TnefWriter;

namespace {

// Adds nothing to the fixture it derives from. TEST_F takes the suite name from the class, so
// deriving gives these tests a suite of their own.
class PartContent : public testsupport::MimeDocTest {};

// Once its tags are gone, the HTML leaves the single entry "rendered", which is what Rendered()
// looks for. The last newline matters, because Multipart() writes the next delimiter straight
// after the part.
const std::string kHtml = "Content-Type: text/html\n\n<p>rendered</p>\n";
const std::string kNote = "<attached file:unknow1.html TEXT/HTML>";

// Builds a whole entity, headers first, so a result can itself be a part of another Multipart().
// Parts bring their own headers and must end in a newline, as must a preamble: a delimiter counts
// only at the start of a line. Nested calls need different boundaries, or the inner delimiters
// would end the outer parts.
std::string Multipart(const std::string& subtype, const std::string& boundary,
                      const std::vector<std::string>& parts, const std::string& preamble = "")
{
    std::string out =
        "Content-Type: multipart/" + subtype + "; boundary=\"" + boundary + "\"\n\n" + preamble;
    for (const std::string& part : parts)
        out += "--" + boundary + "\n" + part;
    return out + "--" + boundary + "--\n";
}

// `extra` holds whole header lines, each with its newline, since the "\n" after it is the blank
// line that ends the headers. With no `extra`, Plain("text") gives "Content-Type:
// text/plain\n\ntext\n".
std::string Plain(const std::string& text, const std::string& extra = "")
{
    return "Content-Type: text/plain\n" + extra + "\n" + text + "\n";
}

// `type` may carry parameters, such as a name. `extra` follows the rule of Plain(): it stands
// between two header lines, so it is empty or ends in a newline.
std::string Base64Part(const std::string& type, const std::string& extra, const std::string& data)
{
    std::string out =
        "Content-Type: " + type + "\n" + extra + "Content-Transfer-Encoding: base64\n\n";
    for (const std::string& line : testsupport::Base64Lines(data))
        out += line + "\n";
    return out;
}

// Compares whole entries, so markup left in the text, as in "<p>rendered</p>", does not count as
// rendered.
bool Rendered(const Strings& body)
{
    return std::find(body.begin(), body.end(), "rendered") != body.end();
}

}  // namespace

TEST_F(PartContent, RendersHtmlThatIsNotAnAlternativeToPlainText)
{
    struct Case {
        const char* what;
        std::string message;
        bool rendered;
    };
    // Puts the HTML one level further down, so that the search for plain text has to cross nested
    // multiparts.
    const std::string inner = Multipart("related", "r", {kHtml});
    // The HTML stays unrendered when it is sent as an attachment, or when a multipart/alternative
    // at any level above it also holds plain text, before or after it and however deep. Plain text
    // counts only if it has something besides blanks once decoded and is not itself an attachment.
    const std::vector<Case> cases = {
        {"a whole message of HTML", kHtml, true},
        {"beside plain text in multipart/mixed", Multipart("mixed", "m", {Plain("text"), kHtml}),
         true},
        {"sent as an attachment",
         "Content-Type: text/html\nContent-Disposition: ATTACHMENT\n\n<p>rendered</p>\n", false},
        {"an inline disposition",
         "Content-Type: text/html\nContent-Disposition: inline\n\n"
         "<p>rendered</p>\n",
         true},
        {"an alternative to plain text", Multipart("alternative", "a", {Plain("text"), kHtml}),
         false},
        {"plain text after it", Multipart("alternative", "a", {kHtml, Plain("text")}), false},
        {"plain text deeper in the alternative",
         Multipart("alternative", "a",
                   {inner, Multipart("mixed", "m", {Plain(" \t"), Plain("text")})}),
         false},
        {"HTML deeper, plain text at the top",
         Multipart("alternative", "a", {Plain("text"), Multipart("alternative", "b", {inner})}),
         false},
        {"plain text of blank lines only",
         Multipart("alternative", "a", {Plain("\n  \n\t"), inner}), true},
        {"decoded plain text of blank lines only",
         Multipart("alternative", "a",
                   {Base64Part("text/plain", "", " \r\n\r\n"), Plain("", ""), kHtml}),
         true},
        {"decoded plain text that is not blank",
         Multipart("alternative", "a", {Base64Part("text/plain", "", "\r\nx\r\n"), kHtml}), false},
        {"plain text sent as an attachment",
         Multipart("alternative", "a", {Plain("text", "Content-Disposition: attachment\n"), kHtml}),
         true},
        {"a preamble is no part", Multipart("alternative", "a", {kHtml}, "preamble text\n"), true},
        {"nor is an epilogue",
         Multipart("mixed", "m",
                   {Multipart("alternative", "a", {kHtml}) + "epilogue text\n", Plain("after")}),
         true},
        {"other kinds of text are no plain text",
         Multipart("alternative", "a", {"Content-Type: text/enriched\n\ntext\n", kHtml}), true},
    };
    for (const Case& c : cases) {
        Parse(c.message);
        const Strings body = Body();
        EXPECT_EQ(Rendered(body), c.rendered) << c.what;
        // Matches only the two ends of the note, leaving the generated name between them open.
        const auto isNote = [](const std::string& entry) {
            return entry.starts_with("<attached file:") && entry.ends_with(".html TEXT/HTML>");
        };
        // Holds for both outcomes: rendering adds the text to the note and does not replace it.
        EXPECT_EQ(std::count_if(body.begin(), body.end(), isNote), 1)
            << c.what << ": the note stays";
        const auto note = std::find_if(body.begin(), body.end(), isNote);
        if (c.rendered && note != body.end()) {
            EXPECT_EQ(*(note + 1), "rendered") << c.what << ": the text right after the note";
        }
        const Strings names = AttachmentNames();
        // Other parts can be attachments too, such as the plain text sent as one, so the HTML is
        // found by its extension. Its position in the names is the index Data() takes.
        const auto html = std::find_if(names.begin(), names.end(), [](const std::string& name) {
            return name.ends_with(".html");
        });
        // Has to stop the test: the position of names.end() is no attachment's index.
        ASSERT_NE(html, names.end()) << c.what;
        // The message has bare "\n" line ends, while the saved data is expected with CR LF.
        EXPECT_EQ(Data(static_cast<int>(html - names.begin())), "<p>rendered</p>\r\n")
            << c.what << ": the HTML can still be saved";
    }
}

TEST_F(PartContent, ReadsHtmlInItsDeclaredCharset)
{
    // The six bytes are Cyrillic letters in KOI8-R, named by the header alone.
    Parse("Content-Type: text/html; charset=koi8-r\n\n<p>\xF0\xD2\xC9\xD7\xC5\xD4</p>\n");
    EXPECT_EQ(Body(), (Strings{kNote, "\u041f\u0440\u0438\u0432\u0435\u0442"}));
    // Here only the meta element names the charset. Byte A4 tells whether it was obeyed: it is the
    // euro sign in ISO-8859-15 but the generic currency sign in ISO-8859-1.
    Parse("Content-Type: text/html\n\n<meta charset=\"iso-8859-15\"><p>\xA4 5</p>\n");
    EXPECT_EQ(Body(), (Strings{kNote, "\u20ac 5"}));
}

TEST_F(PartContent, ListsTheFilesOfAWinmailDatRightAfterIt)
{
    // Each file takes its name and type another way: a MIME tag, expected in capitals without its
    // parameter; an extension alone; neither; and a long file name property in place of an empty
    // name.
    const std::string stream =
        W().CodePage(1252)
            .MessageProperties(W::Properties().String8(W::PR_BODY_A, "Corps du message"))
            .File("REPORT.PDF", "%PDF",
                  W::Properties().String8(W::PR_ATTACH_MIME_TAG_A, "Application/PDF; x=y"))
            .File("NOTES.TXT", "notes", W::Properties())
            .File("", "raw", W::Properties())
            .File("", "tagless", W::Properties().String8(W::PR_ATTACH_LONG_FILENAME_A, "photo.png"))
            .Bytes();
    struct Case {
        const char* what;
        std::string part;
        std::string tnefName;
        std::string tnefType;
    };
    // Either the type or the file name is enough to have the part opened. The last two have a
    // generic type, so only the name, from either header, can decide.
    const std::vector<Case> cases = {
        {"by its type", Base64Part("application/ms-tnef", "", stream), "unknow1",
         "APPLICATION/MS-TNEF"},
        {"by its registered type", Base64Part("application/vnd.ms-tnef", "", stream), "unknow1",
         "APPLICATION/VND.MS-TNEF"},
        {"by its name in any case",
         Base64Part("application/octet-stream; name=\"WinMail.DAT\"", "", stream), "WinMail.DAT",
         "APPLICATION/OCTET-STREAM"},
        {"win.dat",
         Base64Part("application/octet-stream",
                    "Content-Disposition: attachment; filename=\"WIN.DAT\"\n", stream),
         "WIN.DAT", "APPLICATION/OCTET-STREAM"},
    };
    for (const Case& c : cases) {
        Parse(Multipart("mixed", "m", {Plain("See the files."), c.part, Plain("after")}));
        const std::string& tnefType = c.tnefType;
        // The container's note comes first, then its message text and files, all before the next
        // part. The unnamed file is unknow4 because it is fourth in the attachment list, where the
        // container is first.
        EXPECT_EQ(Body(),
                  (Strings{"See the files.", "<attached file:" + c.tnefName + " " + tnefType + ">",
                           "Corps du message", "<attached file:REPORT.PDF APPLICATION/PDF>",
                           "<attached file:NOTES.TXT TEXT/PLAIN>",
                           "<attached file:unknow4.bin APPLICATION/OCTET-STREAM>",
                           "<attached file:photo.png IMAGE/PNG>", "after"}))
            << c.what;
        EXPECT_EQ(AttachmentNames(),
                  (Strings{c.tnefName, "REPORT.PDF", "NOTES.TXT", "unknow4.bin", "photo.png"}))
            << c.what;
        EXPECT_EQ(Data(0), stream) << c.what << ": the winmail.dat itself stays";
        EXPECT_EQ(Data(1), "%PDF");
        EXPECT_EQ(Data(2), "notes");
        EXPECT_EQ(Data(3), "raw");
        EXPECT_EQ(Data(4), "tagless");
    }
}

TEST_F(PartContent, LeavesABrokenWinmailDatAsItIs)
{
    const std::string stream = testsupport::SampleTnef();
    // A cut at the very end, data of another kind, and no data at all. Even the stream that lacks
    // just three bytes must list none of its content: the part stays one plain attachment with its
    // bytes unchanged.
    for (const std::string& broken :
         {stream.substr(0, stream.size() - 3), std::string("not TNEF"), std::string()}) {
        Parse(Multipart("mixed", "m", {Base64Part("application/ms-tnef", "", broken)}));
        EXPECT_EQ(Body(), (Strings{"<attached file:unknow1 APPLICATION/MS-TNEF>"}));
        EXPECT_EQ(AttachmentNames(), (Strings{"unknow1"}));
        EXPECT_EQ(Data(0), broken);
    }
}
