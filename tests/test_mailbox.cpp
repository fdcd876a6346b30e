// Mailboxes: the From line, the mbox split (checked against Python's mailbox module where its
// rule is ours), mboxrd unquoting, Maildir folders and the file opened as a mailbox.

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "Mailbox.h"
#include "MailboxFile.h"
#include "MimeDocs.h"
#include "support.h"

namespace {

using mimedocs::IsMboxFromLine;
using mimedocs::MailboxFile;
using testsupport::TempDir;
using namespace std::string_literals;

// Gives the text of each message in order, as MboxMessageText makes it from the span that
// SplitMbox found, and an empty list when there are no spans. A const char* argument ends at its
// first zero byte, so a case that holds one has to be passed as a std::string.
std::vector<std::string> Messages(std::string_view mbox)
{
    std::vector<std::string> texts;
    // A span holds two offsets into the whole mbox, while substr wants a start and a length, hence
    // end minus begin.
    for (const mimedocs::MboxSpan& span : mimedocs::SplitMbox(mbox))
        texts.push_back(mimedocs::MboxMessageText(mbox.substr(span.begin, span.end - span.begin)));
    return texts;
}

TEST(MboxFromLine, TheAsctimeFormWithItsVariants)
{
    // Accepted beside the plain form: a day padded with a blank, a time without seconds, a zone
    // before or after the year, an hour of one digit, names in other letter case, a tab as
    // separator and a trailing blank.
    for (const char* line : {
             "From alice@example.org Thu Dec 24 07:47:51 2026",
             "From MAILER-DAEMON Fri Jul  8 12:08:34 2011",
             "From - Mon Jan  1 00:00 2001",
             "From bob@example.com  Sat Feb 29 23:59:59 2020 +0100",
             "From bob@example.com Sat Feb 29 23:59:59 PST 2020",
             "From bob@example.com Sat Feb 29 23:59:59 -0800 2020",
             "From x\tWED jun 3 1:02:03 1998 ",
         })
        EXPECT_TRUE(IsMboxFromLine(line)) << line;
    // Each line breaks one part of the form, among them a missing sender (two blanks after From),
    // a missing or two-digit year, words after the year, a three-digit day, unknown day or month
    // names, a time without colons, a zone of two digits, and a ">" or blank in front.
    for (const char* line : {
             "From my point of view, Thu Dec 24 is a good day",
             "From my point of view, this is wrong.",
             "From: alice@example.org",
             "From  Thu Dec 24 07:47:51 2026",
             "From alice@example.org",
             "From alice@example.org Thu Dec 24 07:47:51",
             "From alice@example.org Thu Dec 24 07:47:51 26",
             "From alice@example.org Thu Dec 24 07:47:51 2026 remote from uucp",
             "From alice@example.org Thu Dec 124 07:47:51 2026",
             "From alice@example.org Thx Dec 24 07:47:51 2026",
             "From alice@example.org Thu Dex 24 07:47:51 2026",
             "From alice@example.org Thu Dec 24 0747 2026",
             "From alice@example.org Thu Dec 24 07:47:51 +01 2026",
             ">From alice@example.org Thu Dec 24 07:47:51 2026",
             " From alice@example.org Thu Dec 24 07:47:51 2026",
             "",
         })
        EXPECT_FALSE(IsMboxFromLine(line)) << line;
}

// Mailboxes on which our split and Python's mailbox.mbox agree: no body line begins with
// "From " or ">From ", and lines end in LF (Python's rule splits at every "From " line and
// sees only LF lines as empty).
const struct SharedCase {
    const char* name;
    // Being a plain C string, it cannot carry a zero byte; such a mailbox belongs in OwnCases.
    const char* mbox;
    // Expected texts lack the From line and the one empty line that ends a message: "first\n\n"
    // before the next From line becomes "first\n", and "body\n\n\n\n" keeps all but its last line
    // end.
    std::vector<std::string> messages;
} kSharedCases[] = {
    {"two messages, each ended by an empty line",
     "From a@example.org Thu Dec 24 07:47:51 2026\nSubject: one\n\nfirst\n\n"
     "From b@example.org Fri Dec 25 08:00:00 2026\nSubject: two\n\nsecond\n\n",
     {"Subject: one\n\nfirst\n", "Subject: two\n\nsecond\n"}},
    {"no empty line before a From line followed by header fields",
     "From a@example.org Thu Dec 24 07:47:51 2026\nSubject: one\n\nfirst\n"
     "From b@example.org Fri Dec 25 08:00:00 2026\nSubject: two\n\nsecond\n",
     {"Subject: one\n\nfirst\n", "Subject: two\n\nsecond\n"}},
    {"a Content-Length that lies",
     "From a@example.org Thu Dec 24 07:47:51 2026\nContent-Length: 3\n\nlonger than three\n\n"
     "From b@example.org Fri Dec 25 08:00:00 2026\nContent-Length: 900\n\nshort\n",
     {"Content-Length: 3\n\nlonger than three\n", "Content-Length: 900\n\nshort\n"}},
    {"the last message without a final line end",
     "From a@example.org Thu Dec 24 07:47:51 2026\nSubject: one\n\nfirst\n\n"
     "From b@example.org Fri Dec 25 08:00:00 2026\nSubject: two\n\nno line end",
     {"Subject: one\n\nfirst\n", "Subject: two\n\nno line end"}},
    {"one message after a From line",
     "From a@example.org Thu Dec 24 07:47:51 2026\nSubject: alone\n\nbody\n",
     {"Subject: alone\n\nbody\n"}},
    {"empty messages and empty lines kept inside a body",
     "From a@example.org Thu Dec 24 07:47:51 2026\n\n"
     "From b@example.org Fri Dec 25 08:00:00 2026\nSubject: gaps\n\n\n\nbody\n\n\n\n"
     "From c@example.org Fri Dec 25 08:00:01 2026\n",
     {"", "Subject: gaps\n\n\n\nbody\n\n\n", ""}},
    {"date forms of several writers",
     "From MAILER-DAEMON Fri Jul  8 12:08:34 2011\nSubject: a\n\n"
     "From - Mon Jan  1 00:00 2001\nSubject: b\n\n"
     "From c@example.org Sat Feb 29 23:59:59 PST 2020\nSubject: c\n\n"
     "From d@example.org Sat Feb 29 23:59:59 2020 +0100\nSubject: d\n",
     {"Subject: a\n", "Subject: b\n", "Subject: c\n", "Subject: d\n"}},
};

TEST(MboxSplit, SharedCases)
{
    for (const SharedCase& c : kSharedCases)
        EXPECT_EQ(Messages(c.mbox), c.messages) << c.name;
}

// The same mailboxes through Python's mailbox module, message by message.
TEST(MboxSplit, SharedCasesAgreeWithPythonsMailboxModule)
{
    // The shell's exit status is not zero when either python3 or the module is missing, and then
    // the test is skipped rather than failed.
    if (std::system("python3 -c 'import mailbox' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with its mailbox module is not installed";
    TempDir dir;
    const std::string script = dir.File("split.py");
    // Each message is printed as one line of hex digits, so line ends and other bytes inside it
    // cannot be confused with the end of the output line. An empty message prints an empty line
    // and so still counts.
    testsupport::WriteFile(script,
                           "import mailbox, sys\n"
                           "box = mailbox.mbox(sys.argv[1], create=False)\n"
                           "for key in box.keys():\n"
                           "    print(box.get_bytes(key).hex())\n");
    for (const SharedCase& c : kSharedCases) {
        // The same file is overwritten for each case, so the child must have finished before the
        // next round.
        testsupport::WriteFile(dir.File("box"), c.mbox);
        const testsupport::ChildRun run =
            testsupport::RunChild("/usr/bin/env", {"python3", script, dir.File("box")});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> python;
        std::size_t at = 0;
        // Every finished line is one message. For an empty line end equals at, the inner loop does
        // not run, and an empty string is added, as the case with empty messages needs.
        for (std::size_t end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
            std::string bytes;
            // Two digits make one byte: "0a" is read in base 16 as 10, the line feed. The test i +
            // 1 < end keeps both digits inside the line.
            for (std::size_t i = at; i + 1 < end; i += 2)
                bytes += static_cast<char>(std::stoi(run.out.substr(i, 2), nullptr, 16));
            python.push_back(bytes);
        }
        // Compared with Python's answer and not with c.messages; the expected texts are checked by
        // SharedCases, so the two tests together tie all three to each other.
        EXPECT_EQ(Messages(c.mbox), python) << c.name;
    }
}

// Where our reading is RFC 4155's and Python's is not, or where Python's cannot be asked.
TEST(MboxSplit, OwnCases)
{
    // Together with the shared cases these fix when a dated From line splits: after an empty line,
    // whatever follows it, or straight after a text line if a header field comes next. "quoting:"
    // before it and "said so" after it give no split. One ">" goes from lines such as ">>From
    // there", which becomes ">From there", but "> >From kept" and a bare ">From" stay as they are.
    const struct {
        const char* name;
        // A std::string, so that the case built with the s suffix keeps its zero byte and what
        // follows it.
        std::string mbox;
        std::vector<std::string> messages;
    } cases[] = {
        {"mboxrd quoting loses one \">\"",
         "From a@example.org Thu Dec 24 07:47:51 2026\nSubject: q\n\n"
         ">From here\n>>From there\n>>>From afar\n> >From kept\n>From\nx >From kept\n\n",
         {"Subject: q\n\nFrom here\n>From there\n>>From afar\n> >From kept\n>From\nx >From kept\n"}},
        {"an mboxo file reads its quoted lines the same way",
         "From a@example.org Thu Dec 24 07:47:51 2026\nSubject: q\n\n>From the start\n",
         {"Subject: q\n\nFrom the start\n"}},
        {"lines beginning \"From \" that are no From line stay in the body",
         "From a@example.org Thu Dec 24 07:47:51 2026\nSubject: f\n\n"
         "From my point of view, Thu Dec 24 07:47:51 2026\n\n"
         "From my point of view, this is\nFrom here on\n\nFrom x\n",
         {"Subject: f\n\nFrom my point of view, Thu Dec 24 07:47:51 2026\n\n"
          "From my point of view, this is\nFrom here on\n\nFrom x\n"}},
        {"a full From line in mid-paragraph does not split",
         "From a@example.org Thu Dec 24 07:47:51 2026\nSubject: m\n\nquoting:\n"
         "From b@example.org Fri Dec 25 08:00:00 2026\nsaid so\n",
         {"Subject: m\n\nquoting:\nFrom b@example.org Fri Dec 25 08:00:00 2026\nsaid so\n"}},
        {"an unquoted full From line after an empty line splits, as RFC 4155 readers do",
         "From a@example.org Thu Dec 24 07:47:51 2026\nSubject: u\n\nbody\n\n"
         "From b@example.org Fri Dec 25 08:00:00 2026\nsaid so\n",
         {"Subject: u\n\nbody\n", "said so\n"}},
        {"CR LF line ends",
         "From a@example.org Thu Dec 24 07:47:51 2026\r\nSubject: one\r\n\r\nfirst\r\n\r\n"
         "From b@example.org Fri Dec 25 08:00:00 2026\r\nSubject: two\r\n\r\nsecond\r\n\r\n",
         {"Subject: one\r\n\r\nfirst\r\n", "Subject: two\r\n\r\nsecond\r\n"}},
        {"mixed line ends",
         "From a@example.org Thu Dec 24 07:47:51 2026\r\nSubject: one\n\rfirst\r\n\n"
         "From b@example.org Fri Dec 25 08:00:00 2026\rSubject: two\r\r>From cr\r\r",
         {"Subject: one\n\rfirst\r\n", "Subject: two\r\rFrom cr\r"}},
        {"a zero byte is the message's own to cut",
         "From a@example.org Thu Dec 24 07:47:51 2026\nA: \0\n\n"s +
             "From b@example.org Fri Dec 25 08:00:00 2026\nB: b\n",
         {"A: \0\n"s, "B: b\n"}},
        {"a From line without a line end", "From a@example.org Thu Dec 24 07:47:51 2026", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Messages(c.mbox), c.messages) << c.name;
}

TEST(MboxSplit, WhatIsNoMbox)
{
    // The last text would begin with a From line but for its length: 18 characters, 960 blanks and
    // 24 for the date make 1002, above the limit of 998.
    for (const std::string& text :
         {""s, "Subject: hi\n\nFrom a@example.org Thu Dec 24 07:47:51 2026\n"s,
          "\nFrom a@example.org Thu Dec 24 07:47:51 2026\n"s, "From my point of view\n"s,
          std::string(2000, 'F'),
          // A first line longer than RFC 5322 allows is not read for a From line.
          "From a@example.org" + std::string(960, ' ') + "Thu Dec 24 07:47:51 2026\n"}) {
        EXPECT_FALSE(mimedocs::IsMbox(text)) << text;
        // A text that is no mbox gives no spans at all, not one span over the whole text.
        EXPECT_TRUE(mimedocs::SplitMbox(text).empty()) << text;
    }
}

void MakeMaildir(const TempDir& dir)
{
    // The order matters: "new" must exist before the folder inside it can be made. That inner
    // folder has a name like a message's, to show that only files are listed.
    for (const char* folder : {"cur", "new", "tmp", "new/1700000250.folder"})
        std::filesystem::create_directory(dir.File(folder));
    // Written before the two older messages, so the expected order is not the order of creation.
    testsupport::WriteFile(dir.File("new/1700000300.M3P1.host"), "Subject: third\n\nc\n");
    testsupport::WriteFile(dir.File("cur/1700000100.M1P1.host:2,S"), "Subject: first\n\na\n");
    testsupport::WriteFile(dir.File("cur/1700000200.M2P1.host:2,RS"), "Subject: second\n\nb\n");
    // Its number is the lowest, so it would head the list if names with a leading dot were not
    // left out.
    testsupport::WriteFile(dir.File("cur/.1700000000.hidden"), "Subject: hidden\n\n");
    testsupport::WriteFile(dir.File("tmp/1700000400.M4P1.host"), "Subject: being delivered\n");
}

TEST(Maildir, MessagesByNameWithoutTmpAndHiddenFiles)
{
    TempDir dir;
    // Still without cur, new and tmp, the folder must not be taken for a Maildir.
    EXPECT_FALSE(mimedocs::IsMaildir(dir.Path()));
    MakeMaildir(dir);
    ASSERT_TRUE(mimedocs::IsMaildir(dir.Path()));
    // Names are relative to the Maildir and keep the flags after ":2,".
    EXPECT_EQ(
        mimedocs::MaildirMessages(dir.Path()),
        (std::vector<std::string>{"cur/1700000100.M1P1.host:2,S", "cur/1700000200.M2P1.host:2,RS",
                                  "new/1700000300.M3P1.host"}));
}

// Loads every message through MailboxFile; a message that fails gives its error text.
std::vector<std::string> LoadAll(MailboxFile& box)
{
    std::vector<std::string> loaded;
    // IndexNext finds one more message per call, and the one just found stands at Count() - 1, so
    // indexing and loading take turns here.
    while (box.IndexNext()) {
        mimedocs::StringList lines;
        try {
            // Inside the try, so a message that cannot be loaded leaves its error in the list and
            // the loop goes on to the next.
            box.Load(box.Message(box.Count() - 1), lines);
            // Only the first line is shown after the label. A message without lines has no
            // lines[0] to read and gives "1: ".
            loaded.push_back(box.Label(box.Message(box.Count() - 1)) + ": " +
                             std::string(lines.Empty() ? "" : lines[0]));
        } catch (const mimedocs::Exception& error) {
            loaded.push_back(error.what());
        }
    }
    return loaded;
}

TEST(MailboxFile, AMaildirFileThatVanishesIsNamed)
{
    TempDir dir;
    MakeMaildir(dir);
    MailboxFile box(dir.Path());
    ASSERT_EQ(box.GetKind(), MailboxFile::Kind::Maildir);
    // Removed after the box was opened but before LoadAll: the name is still expected in the list,
    // and the failure shows only when that message is loaded. The third message must load all the
    // same.
    std::filesystem::remove(dir.File("cur/1700000200.M2P1.host:2,RS"));
    EXPECT_EQ(LoadAll(box),
              (std::vector<std::string>{"cur/1700000100.M1P1.host:2,S: Subject: first",
                                        std::string(testsupport::kOpenError) + dir.Path() +
                                            "/cur/1700000200.M2P1.host:2,RS",
                                        "new/1700000300.M3P1.host: Subject: third"}));
}

TEST(MailboxFile, KindsOfFiles)
{
    TempDir dir;
    testsupport::WriteFile(dir.File("empty"), "");
    // The From line here is not the first line, so the file is one message and no mbox.
    testsupport::WriteFile(dir.File("message"),
                           "Subject: one\n\nFrom a@example.org Thu Dec 24 "
                           "07:47:51 2026\n");
    // The second message has no header; its first line is quoted and must lose the ">" on loading.
    testsupport::WriteFile(dir.File("mbox"),
                           "From a@example.org Thu Dec 24 07:47:51 2026\nSubject: one\n\n"
                           "From b@example.org Fri Dec 25 08:00:00 2026\n>From two\n");
    // A folder without the Maildir subfolders is treated like a file that cannot be opened.
    std::filesystem::create_directory(dir.File("folder"));
    const struct {
        const char* file;
        MailboxFile::Kind kind;
        std::vector<std::string> loaded;
    } cases[] = {
        {"empty", MailboxFile::Kind::Message, {"1: "}},
        {"message", MailboxFile::Kind::Message, {"1: Subject: one"}},
        {"mbox", MailboxFile::Kind::Mbox, {"1: Subject: one", "2: From two"}},
        {"missing",
         MailboxFile::Kind::Message,
         {std::string(testsupport::kOpenError) + dir.File("missing")}},
        {"folder",
         MailboxFile::Kind::Message,
         {std::string(testsupport::kOpenError) + dir.File("folder")}},
    };
    for (const auto& c : cases) {
        // Opening must not throw even for the missing file or the folder; their error comes from
        // Load, where LoadAll catches it.
        MailboxFile box(dir.File(c.file));
        EXPECT_EQ(box.GetKind(), c.kind) << c.file;
        EXPECT_EQ(LoadAll(box), c.loaded) << c.file;
        // Checked after LoadAll, since the indexed amount need only reach the total once IndexNext
        // has returned false.
        EXPECT_EQ(box.IndexedAmount(), box.TotalAmount()) << c.file;
        // Bytes for a file of one message or an mbox, as for progress.
        const std::string path = dir.File(c.file);
        // Leaves out the missing file and the folder, for which file_size would throw or give no
        // useful number.
        if (std::filesystem::is_regular_file(path)) {
            EXPECT_EQ(box.TotalAmount(), std::filesystem::file_size(path)) << c.file;
        }
    }
}

}  // namespace
