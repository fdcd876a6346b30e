// mimedump run as the user runs it: a child process, its output and its exit status.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "Json.h"
#include "NameCases.h"
#include "ToolSupport.h"

namespace {

using testsupport::DataPath;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

using Result = testsupport::ChildRun;

using testsupport::RunMimedump;

}  // namespace

// Compares the complete output, so key order, spacing and the final newline are fixed along with
// the values. An attachment shows up twice, as a marker line in the body and as an object in the
// list, and both must change together. An included file such as hi.txt has an empty content_type
// and no type in its marker.
TEST(Mimedump, JsonHoldsTheWholeMessage)
{
    const Result run = RunMimedump({"--json", DataPath("dump-message.eml")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Two layers of escaping meet here: \\r\\n in the source is the JSON escape the tool prints,
    // while \xc3\xa9 is the raw UTF-8 the tool must leave unescaped.
    EXPECT_EQ(run.out,
              "{\"header\": [\"FROM=Alice Martin <alice@example.org>\", "
              "\"TO=Bj\xc3\xb6rn <bjorn@example.net>\", \"SUBJECT=Dump sample\"], "
              "\"body\": [\"Preamble for old readers.\", "
              "\"Caf\xc3\xa9 \\\"au lait\\\" with a back\\\\slash,\\r\\na\\u0009tab and a soft "
              "break.\\r\\n\", "
              "\"<attached file:dot.png IMAGE/PNG>\", "
              "\"<attached file:unknow2 APPLICATION/X-MIMEDUMP-SAMPLE>\", "
              "\"<included file:hi.txt>\"], "
              "\"attachments\": ["
              "{\"name\": \"dot.png\", \"file_name\": \"dot.png\", \"saved_name\": \"dot.png\", "
              "\"content_type\": \"IMAGE/PNG\", "
              "\"size\": 69, "
              "\"sha256\": \"a07275e0e387960d99b4f296d6e91d8015a164f293638738b78c39113d1a1100\"}, "
              "{\"name\": \"unknow2\", \"file_name\": \"unknow2\", \"saved_name\": \"unknow2\", "
              "\"content_type\": \"APPLICATION/X-MIMEDUMP-SAMPLE\", \"size\": 6, "
              "\"sha256\": \"17e88db187afd62c16e5debf3e6527cd006bc012bc90b51a810cd80c2d511f43\"}, "
              "{\"name\": \"hi.txt\", \"file_name\": \"hi.txt\", \"saved_name\": \"hi.txt\", "
              "\"content_type\": \"\", \"size\": 3, "
              "\"sha256\": \"ca51ce1fb15acc6d69b8a5700256172fcc507e02073e6f19592e341bd6508ab8\"}"
              "]}\n");
}

TEST(Mimedump, JsonShowsDecodedFoldedHeaderFieldsAndTheDate)
{
    // The tool runs with TZ=UTC and the C locale: the date shows in UTC, in ICU's formats for
    // it (a narrow no-break space before AM).
    const Result run = RunMimedump({"--json", DataPath("headers-folded.eml")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "{\"header\": [\"SUBJECT=R\xc3\xa9union du lundi\", "
              "\"FROM=Andr\xc3\xa9 <andre@example.fr>\", "
              "\"TO=Alice <alice@example.org>,\\u0009Bob <bob@example.org>\", "
              "\"DATE=Monday, December 21, 2026 9:00:00\xe2\x80\xaf"
              "AM\", "
              "\"GMTDate=Mon, 21 Dec 2026 10:00:00 +0100\"], "
              "\"body\": [\"Bonjour,\", \"la r\xc3\xa9union est lundi.\"], "
              "\"attachments\": []}\n");
}

// Uses the same message as the JSON test, so the two formats can be compared. Blank lines separate
// header, body and attachment list, and an attachment line is name, type and size with tabs
// between. The empty type of hi.txt leaves two tabs in a row.
TEST(Mimedump, TextShowsHeaderBodyAndOneLinePerAttachment)
{
    const Result run = RunMimedump({DataPath("dump-message.eml")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The entry that ends in "break." carries its own line end and then gets the one that
    // separates entries, hence the blank line before the dot.png marker.
    EXPECT_EQ(run.out,
              "FROM=Alice Martin <alice@example.org>\n"
              "TO=Bj\xc3\xb6rn <bjorn@example.net>\n"
              "SUBJECT=Dump sample\n"
              "\n"
              "Preamble for old readers.\n"
              // Line ends inside an entry are LF like the ones between entries.
              "Caf\xc3\xa9 \"au lait\" with a back\\slash,\na\ttab and a soft break.\n\n"
              "<attached file:dot.png IMAGE/PNG>\n"
              "<attached file:unknow2 APPLICATION/X-MIMEDUMP-SAMPLE>\n"
              "<included file:hi.txt>\n"
              "\n"
              "dot.png\tIMAGE/PNG\t69\n"
              "unknow2\tAPPLICATION/X-MIMEDUMP-SAMPLE\t6\n"
              "hi.txt\t\t3\n");
}

TEST(Mimedump, EightBitTextIsShownAsWindows1252)
{
    // Body lines: windows-1252 letters, the five unassigned bytes, valid UTF-8, UTF-8
    // spoilt by one stray byte, and control characters; the subject decodes to Latin-1.
    const Result json = RunMimedump({"--json", DataPath("dump-8bit.eml")});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out,
              "{\"header\": [\"SUBJECT=r\xc3\xa9sum\xc3\xa9\"], "
              "\"body\": [\"caf\xc3\xa9 \xe2\x82\xac \xc5\xb8\", "
              "\"unassigned \\u0081 \\u008d \\u008f \\u0090 \\u009d\", "
              "\"d\xc3\xa9j\xc3\xa0 vu\", "
              "\"mixed \xc3\x83\xc2\xa9\xc3\xbf\", "
              "\"esc \\u001b[31m red\\u007f\"], "
              "\"attachments\": []}\n");

    const Result text = RunMimedump({DataPath("dump-8bit.eml")});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out,
              "SUBJECT=r\xc3\xa9sum\xc3\xa9\n"
              "\n"
              "caf\xc3\xa9 \xe2\x82\xac \xc5\xb8\n"
              // The C1 controls of the five unassigned bytes, ESC and DEL are not printed as
              // they are.
              "unassigned \xef\xbf\xbd \xef\xbf\xbd \xef\xbf\xbd \xef\xbf\xbd \xef\xbf\xbd\n"
              "d\xc3\xa9j\xc3\xa0 vu\n"
              "mixed \xc3\x83\xc2\xa9\xc3\xbf\n"
              "esc \xe2\x90\x9b[31m red\xe2\x90\xa1\n"
              "\n");
}

TEST(Mimedump, TextNeverPrintsAControlCharacterToTheTerminal)
{
    // A subject that would start a new header line and set the terminal's title, a CSI (C1)
    // in the sender, a body that clears the screen, rings the bell and holds a zero byte, and
    // a name that would fake another line of the listing.
    const Result text = RunMimedump({DataPath("dump-controls.eml")});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    const std::string lf = "\xe2\x90\x8a", tab = "\xe2\x90\x89", esc = "\xe2\x90\x9b";
    EXPECT_EQ(text.out,
              "FROM=Eve \xef\xbf\xbd"
              "2J <eve@example.net>\n"
              "TO=Carl Dahl <carl@example.com>\n"
              "SUBJECT=Invoice" +
                  lf + "DATE=yesterday " + esc +
                  "]0;pwned\xe2\x90\x87\n"
                  "\n"
                  // Body text keeps its tabs and line ends.
                  "Clear" +
                  esc +
                  "[2J the screen, ring\xe2\x90\x87 the bell, nul\xe2\x90\x80 byte, "
                  "C1 \xef\xbf\xbd and DEL\xe2\x90\xa1.\n"
                  "A tab\tstays, and so do line ends.\n"
                  "\n"
                  "<attached file:notes.txt\nfake.txt\tIMAGE-PNG\t99 APPLICATION/OCTET-STREAM>\n"
                  "\n"
                  "notes.txt" +
                  lf + "fake.txt" + tab + "IMAGE-PNG" + tab + "99\tAPPLICATION/OCTET-STREAM\t6\n");

    // JSON escapes them as before, and the heading of several files shows its name's too.
    const Result json = RunMimedump({"--json", DataPath("dump-controls.eml")});
    EXPECT_NE(json.out.find("\"SUBJECT=Invoice\\nDATE=yesterday \\u001b]0;pwned\\u0007\""),
              std::string::npos);
    TempDir temp;
    const std::string odd = temp.File("odd\x1b[2J\tname.eml");
    WriteFile(odd, "Subject: hi\n");
    const Result several = RunMimedump({odd, odd});
    EXPECT_EQ(several.out.substr(0, several.out.find('\n')),
              "==> " + temp.File("odd" + esc + "[2J" + tab + "name.eml") + " <==");
}

TEST(Mimedump, SampleMessageParses)
{
    const Result run = RunMimedump({DataPath("../../examples/welcome.eml")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The newline at the front ties the match to the start of a line, so a longer name ending in
    // welcome.png would not pass.
    EXPECT_NE(run.out.find("\nwelcome.png\tIMAGE/PNG\t121\n"), std::string::npos) << run.out;
}

// A file that cannot be opened gives status 1, apart from the 2 of bad usage, and standard output
// stays empty in the modes tried, so a caller never gets half a JSON document.
TEST(Mimedump, FileThatCannotBeOpenedIsAnError)
{
    TempDir temp;
    const std::string missing = temp.File("missing.eml");
    const std::vector<std::vector<std::string>> runs = {
        {missing},
        {"--json", missing},
        {"--extract", temp.Path(), missing},
        {"--", missing},
    };
    for (const auto& args : runs) {
        const Result run = RunMimedump(args);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Impossible d'ouvrir le fichier " + missing + "\n");
    }
    // "--" lets a file name begin with "-".
    const Result dashed = RunMimedump({"--json", "--", "-no-such.eml"});
    EXPECT_EQ(dashed.status, 1);
    EXPECT_EQ(dashed.err, "Impossible d'ouvrir le fichier -no-such.eml\n");
}

TEST(Mimedump, BadUsageShowsTheUsageLine)
{
    const std::string file = DataPath("dump-message.eml");
    // The empty list runs the tool with no arguments. In {"--extract", "/tmp"} the only operand is
    // taken as the directory, which leaves no file to read.
    const std::vector<std::vector<std::string>> runs = {
        {},
        {"--json"},
        {"--extract"},
        {"--extract", "/tmp"},
        {"--frobnicate", file},
        {"-j", file},
        {"--json", "--extract", "/tmp", file},
        {"--help", file},
        {"--version", file},
        // Options come before the files.
        {file, "--json"},
        {file, file, "-x"},
        {"--json", "--"},
    };
    for (const auto& args : runs) {
        const Result run = RunMimedump(args);
        // Prints the whole list because args[0] does not exist for the empty one.
        EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("usage: mimedump ")) << run.err;
    }
}

// Help that was asked for is a success on standard output, while the same usage line after a
// mistake goes to standard error with status 2.
TEST(Mimedump, HelpGoesToStandardOutput)
{
    const Result run = RunMimedump({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with("usage: mimedump ")) << run.out;
    EXPECT_NE(run.out.find("--extract DIR FILE"), std::string::npos);
}

TEST(Mimedump, OutputThatCannotBeWrittenIsAnError)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    testsupport::ChildOptions limits;
    limits.stdoutPath = "/dev/full";
    for (const std::string mode : {"", "--json"}) {
        std::vector<std::string> args = {DataPath("dump-message.eml")};
        if (!mode.empty())
            args.insert(args.begin(), mode);
        const Result run = RunMimedump(args, limits);
        EXPECT_EQ(run.status, 1) << mode;
        EXPECT_EQ(run.err,
                  "Erreur d'\xc3\xa9"
                  "criture dans le flux\n");
    }
}

TEST(Mimedump, AClosedPipeEndsItAsItEndsCat)
{
    const std::vector<std::vector<std::string>> runs = {
        {DataPath("dump-message.eml")},
        {"--json", DataPath("dump-message.eml")},
        {"--json", DataPath("dump-message.eml"), DataPath("dump-8bit.eml")},
    };
    for (const std::vector<std::string>& args : runs) {
        const std::string& mode = args.front();
        testsupport::ChildOptions closed;
        closed.stdoutClosed = true;
        const Result killed = RunMimedump(args, closed);
        EXPECT_EQ(killed.status, 128 + SIGPIPE) << mode;
        EXPECT_EQ(killed.err, "") << mode;

        closed.pipeSignalIgnored = true;
        const Result failed = RunMimedump(args, closed);
        EXPECT_EQ(failed.status, 1) << mode;
        EXPECT_EQ(failed.err,
                  "Erreur d'\xc3\xa9"
                  "criture dans le flux\n")
            << "the write error, never the open error";
    }
}

TEST(Mimedump, ListingAndSavedNamesAgreeWithEveryFrontEnd)
{
    const Result json = RunMimedump({"--json", DataPath("saved-names.eml")});
    const Result text = RunMimedump({DataPath("saved-names.eml")});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(text.status, 0);
    const auto& cases = testsupport::SavedNameCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        std::string member = "{\"name\": ";
        mimedump::AppendJsonString(member, c.listed);
        member += ", \"file_name\": ";
        mimedump::AppendJsonString(member, c.listed);
        member += ", \"saved_name\": ";
        mimedump::AppendJsonString(member, c.saved.empty() ? "attachment-" + std::to_string(i + 1)
                                                           : c.saved);
        EXPECT_NE(json.out.find(member), std::string::npos) << c.label << "\n" << member;
        const std::string line =
            "\n" + (c.printed.empty() ? c.listed : c.printed) + "\tAPPLICATION/OCTET-STREAM\t";
        EXPECT_NE(text.out.find(line), std::string::npos) << c.label;
    }
}

TEST(Mimedump, AnOrdinaryLatin1NameIsTheSameEverywhere)
{
    // name="caf\xe9.pdf": the listing, saved_name and the extracted file all say café.pdf.
    const std::string cafe = "caf\xc3\xa9.pdf";
    const Result json = RunMimedump({"--json", DataPath("saved-names.eml")});
    EXPECT_NE(json.out.find("{\"name\": \"" + cafe + "\", \"file_name\": \"" + cafe +
                            "\", \"saved_name\": \"" + cafe + "\""),
              std::string::npos);
    TempDir temp;
    // The extraction must succeed before the file is read back, and its content shows that the
    // name was given to the right attachment.
    EXPECT_EQ(RunMimedump({"--extract", temp.Path(), DataPath("saved-names.eml")}).status, 0);
    EXPECT_EQ(ReadFile(temp.File(cafe)), "attachment 1: latin-1\n");
}

TEST(Mimedump, EndlessDevicesFailToOpenAtOnce)
{
    // A character device never ends: its open fails before any read, named or as standard
    // input.
    for (const std::string device : {"/dev/zero", "/dev/urandom"}) {
        const Result named = RunMimedump({"--json", device});
        EXPECT_EQ(named.status, 1) << device;
        EXPECT_EQ(named.out, "") << device;
        EXPECT_EQ(named.err, "Impossible d'ouvrir le fichier " + device + "\n");
    }
    testsupport::ChildOptions fromZero;
    fromZero.stdinPath = "/dev/zero";
    const Result input = RunMimedump({"-"}, fromZero);
    EXPECT_EQ(input.status, 1);
    EXPECT_EQ(input.err, "Impossible d'ouvrir le fichier -\n");
}

// A message large enough to be mapped instead of read: a text part and a base64 attachment.
std::string LargeMessage()
{
    std::string message =
        "From: a@example.org\r\nSubject: big\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
        "--b\r\nContent-Type: text/plain\r\n\r\nHello.\r\n"
        "--b\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n";
    for (const auto& line : testsupport::Base64Lines(testsupport::RandomBytes(600000, 7)))
        message += line + "\r\n";
    return message + "--b--\r\n";
}

// A large file is mapped, not read: it shows as a file read from a pipe shows, and one that
// another program truncates while it is mapped is reported as unreadable, in every form,
// instead of crashing the tool.
TEST(Mimedump, MappedFileShowsAsReadAndATruncatedOneIsAnError)
{
    TempDir temp;
    const std::string message = LargeMessage();
    for (const std::string mode : {"", "--json", "--extract"}) {
        const std::string file = temp.File("big" + mode + ".eml");
        const std::string out = temp.File("out" + mode);
        std::filesystem::create_directory(out);
        std::vector<std::string> args;
        if (!mode.empty())
            args.push_back(mode);
        if (mode == "--extract")
            args.push_back(out);
        WriteFile(file, message);
        args.push_back(file);
        std::vector<std::string> piped = args;
        piped.back() = "-";
        testsupport::ChildOptions input;
        input.input = message;
        const Result mapped = RunMimedump(args);
        EXPECT_EQ(mapped.status, 0) << mode;
        EXPECT_EQ(mapped.out, RunMimedump(piped, input).out) << mode;

        for (const std::string length : {"0", "2000", "300000"}) {
            WriteFile(file, message);
            const Result run = RunMimedump(
                args, testsupport::WithFault("MIMEVIEW_FAULT_TRUNCATE_MAPPED=" + length));
            EXPECT_EQ(run.status, 1) << mode << " cut to " << length;
            EXPECT_EQ(run.err, std::string(testsupport::kOpenError) + file + "\n")
                << mode << " cut to " << length;
        }
    }
    // An mbox is mapped too: the messages past the cut fail, and the tool is not killed.
    std::string mbox;
    for (int i = 0; mbox.size() < 600000; ++i)
        mbox += "From a@example.org Mon Jan  2 15:04:05 2006\nSubject: " + std::to_string(i) +
                "\n\nHello.\n\n";
    const std::string box = temp.File("box.mbox");
    WriteFile(box, mbox);
    const Result run = RunMimedump({"--json", box},
                                   testsupport::WithFault("MIMEVIEW_FAULT_TRUNCATE_MAPPED=300000"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(std::string(testsupport::kOpenError) + box + "\n"), std::string::npos);
}

// The attachment of a mapped file is decoded as it is written: a file cut while that goes on
// (at the first piece written, with more than a piece still to decode) is reported as
// unreadable, and the tool is not killed.
TEST(Mimedump, MappedFileTruncatedWhileAnAttachmentIsWrittenIsAnError)
{
    TempDir temp;
    std::string message =
        "From: a@example.org\r\nSubject: big\r\nMIME-Version: 1.0\r\n"
        "Content-Type: application/octet-stream; name=\"data.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n";
    for (const auto& line : testsupport::Base64Lines(testsupport::RandomBytes(3 << 20, 9)))
        message += line + "\r\n";
    const std::string file = temp.File("big.eml");
    for (const std::string length : {"0", "2000", "2000000"}) {
        const std::string out = temp.File("out" + length);
        std::filesystem::create_directory(out);
        WriteFile(file, message);
        const Result run = RunMimedump(
            {"--extract", out, file},
            testsupport::WithFault("MIMEVIEW_FAULT_TRUNCATE_MAPPED_ON_WRITE=" + length));
        EXPECT_EQ(run.status, 1) << "cut to " << length;
        EXPECT_EQ(run.err, std::string(testsupport::kOpenError) + file + "\n")
            << "cut to " << length;
        // The file being written when the message lost its bytes is not left behind.
        EXPECT_TRUE(std::filesystem::is_empty(out)) << "cut to " << length;
    }
}

// Decoded text of a mapped file gives the pages it was decoded from back as it goes: the
// text, and an attachment decoded from pages after it, show as from a file read whole.
TEST(Mimedump, MappedTextPagesGivenBackShowAsRead)
{
    TempDir temp;
    std::string message =
        "From: a@example.org\r\nSubject: text\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
        "--b\r\nContent-Type: text/plain; charset=utf-8\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    for (const auto& line :
         testsupport::QuotedPrintableLines(testsupport::RandomText(std::size_t{12} << 20, 4)))
        message += line + "\r\n";
    message +=
        "--b\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n";
    for (const auto& line : testsupport::Base64Lines(testsupport::RandomBytes(1 << 20, 5)))
        message += line + "\r\n";
    message += "--b--\r\n";
    const std::string file = temp.File("text.eml");
    WriteFile(file, message);
    testsupport::ChildOptions input;
    input.input = message;
    for (const std::string mode : {"", "--json"}) {
        std::vector<std::string> args;
        if (!mode.empty())
            args.push_back(mode);
        args.push_back(file);
        const Result mapped = RunMimedump(args);
        args.back() = "-";
        EXPECT_EQ(mapped.status, 0) << mode;
        EXPECT_TRUE(mapped.out == RunMimedump(args, input).out) << mode;
    }
}

// Where the system lets no thread be made (ulimit -u, a container's limit on its tasks), a
// large attachment is hashed on the one thread there is, and any number of jobs run there:
// the output is the same.
TEST(Mimedump, NoThreadToBeMadeGivesTheSameOutput)
{
    TempDir dir;
    std::string message =
        "Subject: archive\nContent-Type: multipart/mixed; boundary=b\n\n--b\n\nthe archive\n--b\n"
        "Content-Type: application/octet-stream; name=\"archive.bin\"\n"
        "Content-Transfer-Encoding: base64\n\n";
    for (const std::string& line :
         testsupport::Base64Lines(testsupport::RandomBytes(std::size_t{9} << 20, 3)))
        message += line + "\n";
    message += "--b--\n";
    WriteFile(dir.File("archive.eml"), message);
    const Result alone = RunMimedump({"--json", dir.File("archive.eml")});
    ASSERT_EQ(alone.status, 0) << alone.err;
    for (const char* jobs : {"1", "4"}) {
        const Result run = RunMimedump(
            {"--jobs", jobs, "--json", dir.File("archive.eml"), dir.File("archive.eml")},
            testsupport::WithFault("MIMEVIEW_FAULT_THREADS=0"));
        EXPECT_EQ(run.status, 0) << jobs;
        EXPECT_EQ(run.err, "") << jobs;
        const std::string named =
            "{\"file\": \"" + dir.File("archive.eml") + "\", " + alone.out.substr(1);
        EXPECT_EQ(run.out, named + named) << jobs;
    }
}
