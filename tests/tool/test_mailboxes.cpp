// mimedump on mailboxes: each message of an mbox or a Maildir shown, named or extracted as
// the message would be in a file of its own; --files-from, and --jobs giving the output of
// one job.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ToolSupport.h"

using testsupport::Alone;
using testsupport::ChildOptions;
using testsupport::ChildRun;
using testsupport::DataPath;
using testsupport::kCreateError;
using testsupport::ReadFile;
using testsupport::RunMimedump;
using testsupport::TempDir;
using testsupport::Tree;
using testsupport::WriteFile;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

const std::string kArchive = DataPath("mailbox-list-archive.mbox");
const std::string kMinutesPdf = "%PDF-1.4\n% minutes of the meeting\n";

// The archive's messages as files of their own, cut by hand: its messages are separated by
// an empty line and a From line, and its one quoted line is the only one to begin with ">".
Strings ArchiveMessages(const TempDir& dir)
{
    const std::string text = ReadFile(kArchive);
    Strings files;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t begin = text.find('\n', from) + 1;
        std::size_t next = text.find("\n\nFrom ", begin);
        const std::size_t end = next == std::string::npos ? text.size() - 1 : next + 1;
        std::string message = text.substr(begin, end - begin);
        for (std::size_t at; (at = message.find("\n>From ")) != std::string::npos;)
            message.erase(at + 1, 1);
        files.push_back(dir.File("message-" + std::to_string(files.size() + 1) + ".eml"));
        WriteFile(files.back(), message);
        from = next == std::string::npos ? text.size() : next + 2;
    }
    return files;
}

// The JSON object of `file` alone with the members that name it put in front.
std::string Named(const std::string& members, const std::string& file)
{
    return "{" + members + Alone({"--json"}, file).substr(1);
}

}  // namespace

TEST(MimedumpMailbox, JsonGivesOneLinePerMessageWithItsMailboxAndNumber)
{
    TempDir dir;
    const Strings messages = ArchiveMessages(dir);
    ASSERT_EQ(messages.size(), 3u);
    std::string expected;
    for (std::size_t i = 0; i < messages.size(); ++i)
        expected +=
            Named("\"file\": \"" + kArchive + "\", \"message\": " + std::to_string(i + 1) + ", ",
                  messages[i]);
    for (const char* jobs : {"1", "3"}) {
        const ChildRun run = RunMimedump({"--json", "--jobs", jobs, kArchive});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected) << jobs << " jobs";
    }
    // Standard input may hold a mailbox too.
    ChildOptions piped;
    piped.input = ReadFile(kArchive);
    const ChildRun run = RunMimedump({"--json", "-"}, piped);
    EXPECT_EQ(run.status, 0) << run.err;
    std::string fromPipe;
    for (std::size_t i = 0; i < messages.size(); ++i)
        fromPipe +=
            Named("\"file\": \"-\", \"message\": " + std::to_string(i + 1) + ", ", messages[i]);
    EXPECT_EQ(run.out, fromPipe);
    // So may a pipe given by its name, as a process substitution (<(zcat list.mbox.gz)) gives
    // it: read once, whole.
    const ChildRun named = RunMimedump({"--json", "/dev/stdin"}, piped);
    EXPECT_EQ(named.status, 0) << named.err;
    std::string fromNamedPipe;
    for (std::size_t i = 0; i < messages.size(); ++i)
        fromNamedPipe += Named(
            "\"file\": \"/dev/stdin\", \"message\": " + std::to_string(i + 1) + ", ", messages[i]);
    EXPECT_EQ(named.out, fromNamedPipe);
}

TEST(MimedumpMailbox, TextHeadsEachMessageWithItsNumber)
{
    TempDir dir;
    const Strings messages = ArchiveMessages(dir);
    std::string expected;
    for (std::size_t i = 0; i < messages.size(); ++i)
        expected += (i > 0 ? "\n==> " : "==> ") + kArchive + ": message " + std::to_string(i + 1) +
                    " <==\n" + Alone({}, messages[i]);
    const ChildRun run = RunMimedump({kArchive});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
}

// A mailbox of one message is shown as that message's file is: no heading, no member that
// names it, no folder of its own.
TEST(MimedumpMailbox, OneMessageKeepsTheFormOfAFile)
{
    TempDir dir;
    const std::string message = ArchiveMessages(dir)[1];
    WriteFile(dir.File("one.mbox"),
              "From bob@example.com Mon Nov 30 11:40:02 2026\n" + ReadFile(message) + "\n");
    fs::create_directories(dir.File("Maildir/cur"));
    fs::create_directories(dir.File("Maildir/new"));
    fs::copy_file(message, dir.File("Maildir/cur/1764499198.M1P7.host:2,S"));
    for (const std::string& box : {dir.File("one.mbox"), dir.File("Maildir")}) {
        for (const Strings& mode : {Strings{}, Strings{"--json"}})
            EXPECT_EQ(Alone(mode, box), Alone(mode, message)) << box;
        TempDir out;
        const ChildRun run = RunMimedump({"--extract", out.Path(), box});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Tree(out.Path()),
                  (std::map<std::string, std::string>{{"minutes.pdf", kMinutesPdf}}))
            << box;
    }
}

// A mailbox of 0 bytes is an empty message, as an empty file always was: in every form,
// alone, beside a mailbox, and on standard input.
TEST(MimedumpMailbox, AZeroByteFileIsAnEmptyMessage)
{
    TempDir dir;
    const std::string empty = dir.File("empty.mbox");
    WriteFile(empty, "");
    const std::string json = "{\"header\": [], \"body\": [], \"attachments\": []}\n";
    EXPECT_EQ(Alone({}, empty), "\n\n");
    EXPECT_EQ(Alone({"--json"}, empty), json);
    ChildOptions nothing;
    const ChildRun piped = RunMimedump({"--json", "-"}, nothing);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, json);
    const ChildRun both = RunMimedump({"--json", empty, kArchive});
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.out.substr(0, both.out.find('\n') + 1),
              "{\"file\": \"" + empty + "\", " + json.substr(1));
    TempDir out;
    const ChildRun extract = RunMimedump({"--extract", out.Path(), empty});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_TRUE(Tree(out.Path()).empty());
}

TEST(MimedumpMailbox, MaildirMessagesAreNamedByTheirFileInNameOrder)
{
    TempDir dir;
    const Strings messages = ArchiveMessages(dir);
    for (const char* folder : {"cur", "new", "tmp"})
        fs::create_directories(dir.File(std::string("Maildir/") + folder));
    fs::copy_file(messages[2], dir.File("Maildir/new/1764576310.M3P9.host"));
    fs::copy_file(messages[0], dir.File("Maildir/cur/1764490360.M1P7.host:2,RS"));
    fs::copy_file(messages[1], dir.File("Maildir/cur/1764499198.M2P8.host:2,S"));
    fs::copy_file(messages[1], dir.File("Maildir/tmp/1764576400.M4P9.host"));
    const std::string box = dir.File("Maildir");
    const ChildRun run = RunMimedump({"--json", box});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        run.out,
        Named("\"file\": \"" + box + "\", \"message\": \"cur/1764490360.M1P7.host:2,RS\", ",
              messages[0]) +
            Named("\"file\": \"" + box + "\", \"message\": \"cur/1764499198.M2P8.host:2,S\", ",
                  messages[1]) +
            Named("\"file\": \"" + box + "\", \"message\": \"new/1764576310.M3P9.host\", ",
                  messages[2]));
    // Extracted into folders by number, as names with ":" are not valid everywhere.
    // Named with a slash at its end, as a shell completes it, the folder is named the same.
    for (const std::string& named : {box, box + "/"}) {
        TempDir out;
        const ChildRun extract = RunMimedump({"--extract", out.Path(), named});
        EXPECT_EQ(extract.status, 0) << extract.err;
        EXPECT_EQ(Tree(out.Path()),
                  (std::map<std::string, std::string>{{"Maildir/2/minutes.pdf", kMinutesPdf}}))
            << named;
    }
}

// A Maildir file that vanishes between the folder's listing and its read (the file faults
// make it so) is named and skipped, in every mode and with any job count; a Maildir's
// messages are named by their file, as in JSON.
TEST(MimedumpMailbox, AMaildirFileThatVanishesIsNamedAndSkipped)
{
    TempDir dir;
    const Strings messages = ArchiveMessages(dir);
    for (const char* folder : {"cur", "new", "tmp"})
        fs::create_directories(dir.File(std::string("Maildir/") + folder));
    const Strings names = {"cur/1764490360.M1P7.host:2,RS", "cur/1764499198.M2P8.host:2,S",
                           "new/1764576310.M3P9.host"};
    for (std::size_t i = 0; i < names.size(); ++i)
        fs::copy_file(messages[i], dir.File("Maildir/" + names[i]));
    const std::string box = dir.File("Maildir");
    const ChildOptions vanish = testsupport::WithFault("MIMEVIEW_FAULT_VANISH=M2P8");
    const std::string error = box + ": message " + names[1] + ": " +
                              std::string(testsupport::kOpenError) + box + "/" + names[1] + "\n";
    for (const char* jobs : {"1", "3"}) {
        ChildRun run = RunMimedump({"--jobs", jobs, "--json", box}, vanish);
        EXPECT_EQ(run.status, 1) << jobs;
        EXPECT_EQ(run.err, error) << jobs;
        std::string json;
        for (const std::size_t i : {0, 2})
            json += Named("\"file\": \"" + box + "\", \"message\": \"" + names[i] + "\", ",
                          messages[i]);
        EXPECT_EQ(run.out, json) << jobs;

        run = RunMimedump({"--jobs", jobs, box}, vanish);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, error);
        EXPECT_EQ(run.out, "==> " + box + ": message " + names[0] + " <==\n" +
                               Alone({}, messages[0]) + "\n==> " + box + ": message " + names[2] +
                               " <==\n" + Alone({}, messages[2]));

        TempDir out;
        run = RunMimedump({"--jobs", jobs, "--extract", out.Path(), box}, vanish);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, error);
        EXPECT_TRUE(Tree(out.Path()).empty());
    }
}

// Each message's attachments go into a folder named by its number, inside the mailbox's.
TEST(MimedumpMailbox, ExtractWritesEachMessageIntoItsNumberedFolder)
{
    const std::string march = DataPath("batch-march.eml");
    TempDir alone;
    ChildRun run = RunMimedump({"--extract", alone.Path(), kArchive});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Tree(alone.Path()), (std::map<std::string, std::string>{
                                      {"mailbox-list-archive.mbox/2/minutes.pdf", kMinutesPdf}}));
    // A message without attachments gets no folder.
    for (const char* number : {"1", "3"})
        EXPECT_FALSE(fs::exists(alone.File("mailbox-list-archive.mbox/") + number));

    // A link where the mailbox's folder would be fails the mailbox; nothing goes through it.
    TempDir linked;
    fs::create_directory(linked.File("elsewhere"));
    fs::create_directory(linked.File("out"));
    fs::create_directory_symlink("../elsewhere", linked.File("out/mailbox-list-archive.mbox"));
    run = RunMimedump({"--extract", linked.File("out"), kArchive});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, kArchive + ": " + std::string(kCreateError) +
                           linked.File("out/mailbox-list-archive.mbox") + "\n");
    EXPECT_TRUE(fs::is_empty(linked.File("elsewhere")));

    TempDir several;
    run = RunMimedump({"--extract", several.Path(), march, kArchive});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto tree = Tree(several.Path());
    EXPECT_EQ(tree.at("mailbox-list-archive.mbox/2/minutes.pdf"), kMinutesPdf);
    EXPECT_TRUE(tree.contains("batch-march.eml/invoice.pdf"));
}

TEST(MimedumpMailbox, AFailingMessageIsNamedWithItsNumberAndTheOthersGoOn)
{
    TempDir dir;
    fs::create_directory(dir.File("mailbox-list-archive.mbox"));
    WriteFile(dir.File("mailbox-list-archive.mbox/2"), "in the way");
    const ChildRun run = RunMimedump({"--extract", dir.Path(), kArchive});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, kArchive + ": message 2: " + std::string(kCreateError) + dir.Path() +
                           "/mailbox-list-archive.mbox/2\n");
}

// The names of a list, one a line or NUL-separated (a name may then hold a line end), from a
// file or from standard input; each file is named, as one of several, however many there are.
TEST(MimedumpMailbox, FilesFromAList)
{
    TempDir dir;
    const std::string march = DataPath("batch-march.eml");
    const std::string odd = dir.File("odd\nname.eml");
    fs::copy_file(march, odd);
    const std::string both = RunMimedump({"--json", march, odd}).out;
    ASSERT_FALSE(both.empty());

    ChildOptions nul;
    nul.input = march + '\0' + odd + '\0';
    ChildRun run = RunMimedump({"--json", "--files-from", "-", "-0"}, nul);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, both);

    WriteFile(dir.File("list"), march + "\n\n" + march + "\n");
    run = RunMimedump({"--json", "--files-from", dir.File("list")});
    EXPECT_EQ(run.out, RunMimedump({"--json", march, march}).out);

    WriteFile(dir.File("one"), march);
    run = RunMimedump({"--json", "--files-from", dir.File("one")});
    EXPECT_EQ(run.out, Named("\"file\": \"" + march + "\", ", march));

    run = RunMimedump({"--json", "--files-from", dir.File("missing")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string(testsupport::kOpenError) + dir.File("missing") + "\n");

    // A list that never ends fails at once, as a message file does.
    run = RunMimedump({"--json", "--files-from", "/dev/zero", "-0"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string(testsupport::kOpenError) + "/dev/zero\n");
}

// Many messages, some of whose folders are in the way: every job count gives the output,
// the errors, the status and the files of one job.
TEST(MimedumpMailbox, JobsGiveTheOutputOfOneJob)
{
    TempDir dir;
    std::string mbox;
    for (int i = 1; i <= 240; ++i) {
        mbox += "From list@example.net Tue Dec  1 08:05:17 2026\n";
        mbox += "Subject: message " + std::to_string(i) + "\n";
        if (i % 3 == 0) {
            mbox += "Content-Type: multipart/mixed; boundary=b\n\n--b\n\nbody " +
                    std::to_string(i) +
                    "\n--b\nContent-Type: application/octet-stream; name=\"part.bin\"\n"
                    "Content-Transfer-Encoding: base64\n\n" +
                    std::string(static_cast<std::size_t>(4 * (i % 50 + 1)), 'Q') + "\n--b--\n\n";
        } else {
            mbox += "Content-Type: text/plain; charset=iso-8859-1\n\ncaf\xe9 " +
                    std::string(static_cast<std::size_t>(i * 37 % 2000), 'x') + "\n\n";
        }
    }
    WriteFile(dir.File("box.mbox"), mbox);
    const Strings files = {dir.File("box.mbox"), DataPath("batch-march.eml"),
                           dir.File("missing.eml")};
    for (const Strings& mode : {Strings{}, Strings{"--json"}}) {
        Strings one = {"--jobs", "1"}, many = {"--jobs", "7"};
        for (Strings* args : {&one, &many}) {
            args->insert(args->end(), mode.begin(), mode.end());
            args->insert(args->end(), files.begin(), files.end());
        }
        const ChildRun a = RunMimedump(one);
        EXPECT_EQ(a.status, 1);
        // Where the system lets fewer threads be made (ulimit -u, a container's limit on its
        // tasks), the jobs run on those made, or on the one thread there is.
        for (const char* made : {"", "3", "0"}) {
            const ChildRun b =
                *made == '\0'
                    ? RunMimedump(many)
                    : RunMimedump(many, testsupport::WithFault(
                                            std::string("MIMEVIEW_FAULT_THREADS=") + made));
            EXPECT_EQ(b.status, a.status) << made;
            EXPECT_EQ(b.out, a.out) << made;
            EXPECT_EQ(b.err, a.err) << made;
        }
    }
    std::vector<std::map<std::string, std::string>> trees;
    std::vector<std::string> errors;
    for (const char* jobs : {"1", "7"}) {
        TempDir out;
        for (const int blocked : {9, 120, 240}) {
            fs::create_directories(out.File("box.mbox"));
            WriteFile(out.File("box.mbox/" + std::to_string(blocked)), "in the way");
        }
        const ChildRun run = RunMimedump({"--jobs", jobs, "--extract", out.Path(), files[0]});
        EXPECT_EQ(run.status, 1);
        trees.push_back(Tree(out.Path()));
        std::string err = run.err;
        for (std::size_t at; (at = err.find(out.Path())) != std::string::npos;)
            err.replace(at, out.Path().size(), "OUT");
        errors.push_back(err);
    }
    EXPECT_EQ(trees[0], trees[1]);
    // Every third message has an attachment; the three whose folders are in the way fail.
    EXPECT_EQ(std::count_if(trees[0].begin(), trees[0].end(),
                            [](const auto& file) { return file.first.ends_with("/part.bin"); }),
              77);
    const std::string box = files[0] + ": message ";
    const std::string create = std::string(kCreateError) + "OUT/box.mbox/";
    EXPECT_EQ(errors[0], box + "9: " + create + "9\n" + box + "120: " + create + "120\n" + box +
                             "240: " + create + "240\n");
    EXPECT_EQ(errors[1], errors[0]);
}
