// mimedump on HTML-only mail and winmail.dat: the rendered text and the files inside in its
// text form and its extracted files (its --json form is the golden fixtures'), and the names
// of the files inside going through the saved-name rules of every other attachment.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "Encoders.h"
#include "Json.h"
#include "NameCases.h"
#include "TnefWriter.h"
#include "ToolSupport.h"

using testsupport::ChildRun;
using testsupport::DataPath;
using testsupport::RunMimedump;
using testsupport::TempDir;
using testsupport::Tree;
using testsupport::WriteFile;
using Files = std::map<std::string, std::string>;
using W = testsupport::TnefWriter;

namespace {

// The literal is cut before "AM" because a hex escape takes every hex digit after it: written as
// one piece, \xaf would go on into the A. The three bytes are U+202F, a narrow no-break space, in
// UTF-8. Both lines give the same instant: 09:30 at +0100 is 08:30 UTC.
const std::string kDateLines =
    "DATE=Tuesday, December 22, 2026 8:30:00\xe2\x80\xaf"
    "AM\n"
    "GMTDate=Tue, 22 Dec 2026 09:30:00 +0100\n";

// A message of one winmail.dat, written into `dir`; returns its path.
std::string WinmailMessage(const TempDir& dir, const std::string& stream)
{
    // The blank line at the end closes the headers, so the base64 lines that follow are the whole
    // body and winmail.dat is the message's first attachment.
    std::string message =
        "From: a@example.org\nSubject: Files\nMIME-Version: 1.0\n"
        "Content-Type: application/ms-tnef; name=\"winmail.dat\"\n"
        "Content-Transfer-Encoding: base64\n\n";
    for (const std::string& line : testsupport::Base64Lines(stream))
        message += line + "\n";
    // The file name is fixed, so a second message made in the same `dir` would get the same path.
    const std::string path = dir.File("winmail.eml");
    WriteFile(path, message);
    return path;
}

// A new folder `name` in `dir`, for --extract.
std::string Folder(const TempDir& dir, const std::string& name)
{
    const std::string path = dir.File(name);
    // A folder that already exists is no error here, and its old files would then show up in a
    // later Tree(); each call in a test needs a name of its own.
    std::filesystem::create_directory(path);
    return path;
}

}  // namespace

TEST(MimedumpPartContent, TextFormShowsTheHtmlTextAndTheFilesInsideAWinmailDat)
{
    const ChildRun html = RunMimedump({DataPath("html-alternative-only.eml")});
    EXPECT_EQ(html.status, 0);
    EXPECT_EQ(html.err, "");
    const std::string rendered =
        "<attached file:unknow1.html TEXT/HTML>\n"
        "Your week\n\n* Monday: team meeting\n* Thursday: dentist\n\n[Calendar]\n"
        "<attached file:unknow2.png IMAGE/PNG>\n\n"
        "unknow1.html\tTEXT/HTML\t168\n"
        "unknow2.png\tIMAGE/PNG\t70\n";
    // Only the end of the output is compared, so the header lines before the rendered text are not
    // checked here.
    EXPECT_TRUE(html.out.ends_with(rendered)) << html.out;

    const ChildRun tnef = RunMimedump({DataPath("tnef-winmail.eml")});
    EXPECT_EQ(tnef.status, 0);
    EXPECT_EQ(tnef.err, "");
    // The whole output is compared. The last column is the size in bytes of the decoded file: 14
    // for PLAN.TXT is "Plan du caf" (11), one byte for the accented letter, then CR LF.
    EXPECT_EQ(tnef.out,
              "FROM=Claire Martin <claire@example.fr>\n"
              "TO=Paul Durand <paul@example.org>\n"
              "SUBJECT=Rapport du trimestre\n" +
                  kDateLines +
                  "\n"
                  "This is a multi-part message in MIME format.\n\n"
                  "See the attached files.\n\n"
                  "<attached file:winmail.dat APPLICATION/MS-TNEF>\n"
                  "Bonjour,\nvoici le rapport et le plan du caf\xc3\xa9.\n\n"
                  "<attached file:Quarterly report.pdf APPLICATION/PDF>\n"
                  "<attached file:PLAN.TXT TEXT/PLAIN>\n\n"
                  "winmail.dat\tAPPLICATION/MS-TNEF\t410\n"
                  "Quarterly report.pdf\tAPPLICATION/PDF\t32\n"
                  "PLAN.TXT\tTEXT/PLAIN\t14\n");
}

TEST(MimedumpPartContent, ExtractWritesTheHtmlWholeAndEachFileInsideAWinmailDat)
{
    TempDir temp;
    const std::string html = Folder(temp, "html");
    ASSERT_EQ(RunMimedump({"--extract", html, DataPath("html-related-cid.eml")}).status, 0);
    const Files htmlFiles = Tree(html);
    // Asserted first, since at() below throws when the name is missing.
    ASSERT_EQ(htmlFiles.count("unknow1.html"), 1u);
    EXPECT_TRUE(htmlFiles.at("unknow1.html").starts_with("<html><body>\r\n<p>Here are the two"));
    EXPECT_EQ(htmlFiles.size(), 3u);

    const std::string files = Folder(temp, "tnef");
    const ChildRun run = RunMimedump({"--extract", files, DataPath("tnef-winmail.eml")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // PLAN.TXT keeps its single byte \xe9: extraction writes the stored bytes, with no conversion
    // to UTF-8.
    const Files expected = {
        {"winmail.dat", testsupport::SampleTnef()},
        {"Quarterly report.pdf", "%PDF-1.4\n% a small report\n%%EOF\n"},
        {"PLAN.TXT", "Plan du caf\xe9\r\n"},
    };
    EXPECT_EQ(Tree(files), expected);

    // Cut short, the winmail.dat alone.
    const std::string broken = Folder(temp, "broken");
    ASSERT_EQ(RunMimedump({"--extract", broken, DataPath("tnef-broken.eml")}).status, 0);
    const Files brokenFiles = Tree(broken);
    // Must stop the test on an empty folder, where begin() could not be dereferenced.
    ASSERT_EQ(brokenFiles.size(), 1u);
    EXPECT_EQ(brokenFiles.begin()->first, "WINMAIL.DAT");
}

TEST(MimedumpPartContent, NamesOfTheFilesInsideGetTheSavedNameRules)
{
    // Each name of the table as the long name of a file, in UTF-8 (code page 65001).
    const auto& cases = testsupport::SavedNameCases();
    W writer;
    writer.CodePage(65001);
    // Case i holds the text "file i+1", so a content found under the wrong name is noticed. The
    // short name FILEi.BIN is expected nowhere below: the long name has to win.
    for (std::size_t i = 0; i < cases.size(); ++i)
        writer.File("FILE" + std::to_string(i) + ".BIN", "file " + std::to_string(i + 1),
                    W::Properties().String8(W::PR_ATTACH_LONG_FILENAME_A, cases[i].listed));
    const std::string stream = writer.Bytes();
    TempDir temp;
    const std::string message = WinmailMessage(temp, stream);

    // The saved names --json shows, "attachment-N" where nothing usable is left, are the
    // names --extract writes.
    const ChildRun json = RunMimedump({"--json", message});
    EXPECT_EQ(json.status, 0);
    const std::string out = Folder(temp, "out");
    const ChildRun run = RunMimedump({"--extract", out, message});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    Files expected = {{"winmail.dat", stream}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Attachments count from 1 and winmail.dat takes that number, so case 0 falls back to
        // "attachment-2".
        const std::string saved =
            cases[i].saved.empty() ? "attachment-" + std::to_string(i + 2) : cases[i].saved;
        // The member is searched as plain text, so the order of the three keys and the spacing
        // count. The first two carry the listed name unchanged; only saved_name follows the rules.
        std::string member = "{\"name\": ";
        mimedump::AppendJsonString(member, cases[i].listed);
        member += ", \"file_name\": ";
        mimedump::AppendJsonString(member, cases[i].listed);
        member += ", \"saved_name\": ";
        mimedump::AppendJsonString(member, saved);
        EXPECT_NE(json.out.find(member), std::string::npos) << cases[i].label << "\n" << member;
        // Keyed by saved name: two cases sharing one would leave a single entry, and the earlier
        // content would go unchecked.
        expected[saved] = "file " + std::to_string(i + 1);
    }
    // Equality of the maps also catches a file too many, or one missing from the folder.
    EXPECT_EQ(Tree(out), expected);
}
