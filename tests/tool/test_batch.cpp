// mimedump with several files: each message's output or folder of its own, a failing file
// among good ones, and standard input.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "MessageFolders.h"
#include "ToolSupport.h"

using testsupport::Alone;
using testsupport::ChildOptions;
using testsupport::ChildRun;
using testsupport::DataPath;
using testsupport::kCreateError;
using testsupport::kOpenError;
using testsupport::ReadFile;
using testsupport::RunMimedump;
using testsupport::TempDir;
using testsupport::Tree;
using Strings = std::vector<std::string>;
using Files = std::map<std::string, std::string>;
namespace fs = std::filesystem;

namespace {

// The decoded attachments that the sample messages must yield. Both messages name their PDF
// invoice.pdf, so the month in the text is what shows whose file landed in which folder.
const std::string kMarchPdf = "%PDF-1.4\n% March 2026 invoice\n";
const std::string kAprilPdf = "%PDF-1.4\n% April 2026 invoice\n";
const std::string kAprilCsv = "date,amount\n2026-04-02,120.00\n";

}  // namespace

// Calls the naming function directly, without a child process. It takes the whole list of
// arguments at once because a name depends on the others given, and it returns one folder name for
// each argument in the same order.
TEST(MessageFolderNames, EachMessageGetsAFolderOfItsOwn)
{
    // `files` holds the arguments as typed and `folders` the names expected at the same positions;
    // `what` only labels a failure.
    struct Case {
        const char* what;
        Strings files;
        Strings folders;
    };
    // A clash puts a number before the extension and skips numbers already taken: for "mail.eml",
    // "mail-1.eml", "old/mail.eml" the third wants mail.eml, finds mail-1.eml used too, and
    // becomes mail-2.eml. The fallback name counts the argument's position from 1, not the
    // fallbacks so far, so "-", "a.eml", "-" gives message-1 and message-3. A fallback can clash
    // as well, which is how message-2-1 arises.
    const std::vector<Case> cases = {
        {"the file's own name", {"mail/march.eml", "april.eml"}, {"march.eml", "april.eml"}},
        {"one base name twice",
         {"inbox/mail.eml", "sent/mail.eml", "mail.eml"},
         {"mail.eml", "mail-1.eml", "mail-2.eml"}},
        {"the same file twice", {"a.eml", "a.eml"}, {"a.eml", "a-1.eml"}},
        {"a numbered name given as well",
         {"mail.eml", "mail-1.eml", "old/mail.eml"},
         {"mail.eml", "mail-1.eml", "mail-2.eml"}},
        {"standard input", {"-", "a.eml", "-"}, {"message-1", "a.eml", "message-3"}},
        {"a name of which nothing is left",
         {".", "..", "dir/..", "./", "/", "\x01\x02"},
         {"message-1", "message-2", "message-3", "message-4", "message-5", "message-6"}},
        {"a folder named with slashes at its end, as a shell completes a Maildir's name",
         {"mail/Maildir/", "Archive//"},
         {"Maildir", "Archive"}},
        {"a fallback name taken by a file", {"message-2", "-"}, {"message-2", "message-2-1"}},
        {"a Latin-1 name, as the listing shows it", {"caf\xe9.eml"}, {"caf\xc3\xa9.eml"}},
        {"bidirectional controls dropped", {"a\xe2\x80\xaelmth.eml"}, {"almth.eml"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mimedump::MessageFolderNames(c.files), c.folders) << c.what;
}

// Builds the expected batch output from single-file runs, so the test holds whatever fields the
// objects have, as long as a batch adds nothing but "file".
TEST(MimedumpBatch, JsonGivesOneLinePerFileWithItsName)
{
    const std::string march = DataPath("batch-march.eml");
    const std::string april = DataPath("batch-april.eml");
    const ChildRun run = RunMimedump({"--json", march, april});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Each line is the object the file alone gives, with "file" first.
    const std::string one = Alone({"--json"}, march);
    const std::string two = Alone({"--json"}, april);
    // `substr(1)` drops the opening brace of the object, since the inserted text brings its own.
    // The line break between the two objects comes from the end of the first single run. The paths
    // are pasted in unescaped, so they must hold no character that JSON would escape.
    EXPECT_EQ(run.out, "{\"file\": \"" + march + "\", " + one.substr(1) + "{\"file\": \"" + april +
                           "\", " + two.substr(1));
}

// A file given alone prints no heading, which is why `Alone` can supply the body under each one
// here.
TEST(MimedumpBatch, TextHeadsEachFileWithItsName)
{
    const std::string march = DataPath("batch-march.eml");
    const std::string april = DataPath("batch-april.eml");
    const ChildRun run = RunMimedump({march, april});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The "\n" before the second heading is the empty line that separates two messages; there is
    // none before the first heading or after the last body.
    EXPECT_EQ(run.out, "==> " + march + " <==\n" + Alone({}, march) + "\n==> " + april + " <==\n" +
                           Alone({}, april));
}

// Runs the text, JSON and extract modes with a bad file among good ones. In each, the exit status
// is 1 although the good files are handled in full.
TEST(MimedumpBatch, AFailingFileIsNamedAndTheOthersGoOn)
{
    TempDir temp;
    const std::string march = DataPath("batch-march.eml");
    const std::string april = DataPath("batch-april.eml");
    const std::string missing = temp.File("missing.eml");
    // The path stands here twice: first as the prefix that tells which file of the batch failed,
    // then as the end of the open error itself. With a single file the prefix is left out.
    const std::string failure = missing + ": " + std::string(kOpenError) + missing + "\n";

    const ChildRun json = RunMimedump({"--json", march, missing, april});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.err, failure);
    EXPECT_EQ(json.out, "{\"file\": \"" + march + "\", " + Alone({"--json"}, march).substr(1) +
                            "{\"file\": \"" + april + "\", " + Alone({"--json"}, april).substr(1));

    // No heading for the file that failed, and one empty line between the others.
    const ChildRun text = RunMimedump({missing, march, april});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, failure);
    // The failed file came first, yet the output starts straight with a heading. The empty line
    // therefore depends on a message having been printed before, not on the position among the
    // arguments.
    EXPECT_EQ(text.out, "==> " + march + " <==\n" + Alone({}, march) + "\n==> " + april + " <==\n" +
                            Alone({}, april));

    // A folder given as a message fails like a missing file, and makes no folder.
    const std::string out = temp.File("out");
    fs::create_directory(out);
    // `temp.Path()` is passed as if it were a message. It is a folder that exists, so it fails on
    // being read as a message, not on being missing.
    const ChildRun extract = RunMimedump({"--extract", out, march, missing, temp.Path(), april});
    EXPECT_EQ(extract.status, 1);
    // The two errors must come in the order of the arguments, the missing file before the folder.
    EXPECT_EQ(extract.err,
              failure + temp.Path() + ": " + std::string(kOpenError) + temp.Path() + "\n");
    EXPECT_EQ(Tree(out), (Files{{"batch-march.eml/invoice.pdf", kMarchPdf},
                                {"batch-april.eml/invoice.pdf", kAprilPdf},
                                {"batch-april.eml/receipt.csv", kAprilCsv}}));
}

// Covers "-" alone, among other files, repeated, and as the name of a file in the working folder.
TEST(MimedumpBatch, DashReadsStandardInputFromAPipe)
{
    const std::string march = DataPath("batch-march.eml");
    const std::string april = DataPath("batch-april.eml");
    ChildOptions piped;
    // The pipe carries the bytes of the March message, so output for "-" can be compared with that
    // of the file itself.
    piped.input = ReadFile(march);

    // Alone, "-" gives exactly what the file gives.
    for (const Strings& mode : {Strings{}, Strings{"--json"}}) {
        Strings args = mode;
        args.push_back("-");
        const ChildRun run = RunMimedump(args, piped);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, Alone(mode, march));
    }
    // Among other files it is named "-"; read a second time, it is empty.
    const ChildRun json = RunMimedump({"--json", april, "-", "-"}, piped);
    // The second "-" finds the pipe already at its end. An empty message is no failure: the status
    // stays 0 and the object has three empty lists.
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out,
              "{\"file\": \"" + april + "\", " + Alone({"--json"}, april).substr(1) +
                  "{\"file\": \"-\", " + Alone({"--json"}, march).substr(1) +
                  "{\"file\": \"-\", \"header\": [], \"body\": [], \"attachments\": []}\n");

    TempDir temp;
    const ChildRun alone = RunMimedump({"--extract", temp.Path(), "-"}, piped);
    EXPECT_EQ(alone.status, 0);
    // With one message, attachments go straight into the target folder; a folder for each message
    // is made only when several are given.
    EXPECT_EQ(Tree(temp.Path()), (Files{{"invoice.pdf", kMarchPdf}}));
    // A file named "-" is reached by a path.
    ChildOptions inTemp;
    // The working folder holds no file called "-", so an open error for "./-" proves that the
    // argument was taken as a path and standard input was not read.
    inTemp.cwd = temp.Path();
    const ChildRun named = RunMimedump({"./-"}, inTemp);
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.err, std::string(kOpenError) + "./-\n");
}

TEST(MimedumpBatch, ExtractPutsEachMessageInAFolderOfItsOwn)
{
    // Both messages hold an invoice.pdf; each keeps its own.
    TempDir temp;
    const std::string march = DataPath("batch-march.eml");
    const std::string april = DataPath("batch-april.eml");
    const ChildRun run = RunMimedump({"--extract", temp.Path(), march, april});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    // The same attachment name stays unnumbered in both folders, because clashes are counted
    // within a folder.
    const Files first = {{"batch-march.eml/invoice.pdf", kMarchPdf},
                         {"batch-april.eml/invoice.pdf", kAprilPdf},
                         {"batch-april.eml/receipt.csv", kAprilCsv}};
    EXPECT_EQ(Tree(temp.Path()), first);

    // Run again: the folders are used as they are, and nothing in them is replaced.
    EXPECT_EQ(RunMimedump({"--extract", temp.Path(), march, april}).status, 0);
    // Folder names are made distinct only among the arguments of one run, not against what is on
    // disk. The second run therefore reuses batch-march.eml, finds invoice.pdf there and writes
    // invoice-1.pdf beside it.
    Files second = first;
    second["batch-march.eml/invoice-1.pdf"] = kMarchPdf;
    second["batch-april.eml/invoice-1.pdf"] = kAprilPdf;
    second["batch-april.eml/receipt-1.csv"] = kAprilCsv;
    EXPECT_EQ(Tree(temp.Path()), second);
}

TEST(MimedumpBatch, ExtractGivesOddNamesFoldersOfTheirOwn)
{
    // Two files of one base name, standard input and a folder's parent ("..", which fails to
    // load and so makes no folder).
    TempDir temp;
    fs::create_directories(temp.File("in/a"));
    fs::create_directories(temp.File("in/b"));
    fs::copy_file(DataPath("batch-march.eml"), temp.File("in/a/mail.eml"));
    fs::copy_file(DataPath("batch-april.eml"), temp.File("in/b/mail.eml"));
    fs::create_directory(temp.File("out"));
    ChildOptions options;
    // The arguments below are relative to this folder, so "../out" is the `out` made beside `in`.
    options.cwd = temp.File("in");
    options.input = ReadFile(DataPath("batch-march.eml"));
    const ChildRun run =
        RunMimedump({"--extract", "../out", "a/mail.eml", "b/mail.eml", "-", ".."}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "..: " + std::string(kOpenError) + "..\n");
    // b/mail.eml is the second of its base name and gets mail-1.eml; standard input is the third
    // argument and gets message-3.
    EXPECT_EQ(Tree(temp.File("out")), (Files{{"mail.eml/invoice.pdf", kMarchPdf},
                                             {"mail-1.eml/invoice.pdf", kAprilPdf},
                                             {"mail-1.eml/receipt.csv", kAprilCsv},
                                             {"message-3/invoice.pdf", kMarchPdf}}));
    // ".." would have been message-4. `Tree` does not show empty folders, so its absence needs a
    // check of its own.
    EXPECT_FALSE(fs::exists(temp.File("out/message-4")));
}

TEST(MimedumpBatch, ExtractNeverFollowsALinkNorUsesAFileAsAFolder)
{
    TempDir temp;
    const std::string out = temp.File("out");
    fs::create_directories(temp.File("elsewhere"));
    fs::create_directory(out);
    // The link sits where the March message's folder would go and leads to a real folder, so
    // following it would work and put invoice.pdf in `elsewhere`. Its target is resolved from
    // `out`, where the link lies.
    fs::create_directory_symlink("../elsewhere", out + "/batch-march.eml");
    testsupport::WriteFile(out + "/batch-april.eml", "kept");
    const std::string march = DataPath("batch-march.eml");
    const std::string april = DataPath("batch-april.eml");
    const ChildRun run = RunMimedump({"--extract", out, march, april});
    EXPECT_EQ(run.status, 1);
    // A message folder whose name is held by a link or a plain file is an error for that message.
    // It is not numbered on to a free name, as an attachment would be.
    EXPECT_EQ(run.err, march + ": " + std::string(kCreateError) + out + "/batch-march.eml\n" +
                           april + ": " + std::string(kCreateError) + out + "/batch-april.eml\n");
    // `Tree` gives a link as "-> " and its target, which shows that the link itself was left in
    // place.
    EXPECT_EQ(Tree(out),
              (Files{{"batch-march.eml", "-> ../elsewhere"}, {"batch-april.eml", "kept"}}));
    EXPECT_TRUE(fs::is_empty(temp.File("elsewhere")));
}

TEST(MimedumpBatch, AnAttachmentThatCannotBeWrittenIsNamedWithItsMessage)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
    GTEST_SKIP() << "the sanitizer runtimes need descriptors of their own";
#endif
    // Standard input, output and error, the folder and the message's folder take the five
    // descriptors allowed: every attachment fails, each message's folder is still made. One
    // job, so that one message's folder is open at a time.
    TempDir temp;
    const std::string march = DataPath("batch-march.eml");
    const std::string april = DataPath("batch-april.eml");
    ChildOptions limits;
    // The limit also checks that the March folder is closed before the April one is opened: a
    // sixth descriptor would be refused, and the April error would then name the folder instead of
    // its attachments.
    limits.openFiles = 5;
    const ChildRun run =
        RunMimedump({"--jobs", "1", "--extract", temp.Path(), march, april}, limits);
    EXPECT_EQ(run.status, 1);
    const std::string create = std::string(kCreateError) + temp.Path() + "/";
    // Each line names the message, then the attachment, then the path that could not be created.
    // April's second attachment is still tried after its first has failed.
    EXPECT_EQ(run.err, march + ": invoice.pdf: " + create + "batch-march.eml/invoice.pdf\n" +
                           april + ": invoice.pdf: " + create + "batch-april.eml/invoice.pdf\n" +
                           april + ": receipt.csv: " + create + "batch-april.eml/receipt.csv\n");
    // No file was written, and `Tree` passes over the empty message folders, so the next check
    // looks for one of them directly.
    EXPECT_TRUE(Tree(temp.Path()).empty());
    EXPECT_TRUE(fs::is_directory(temp.File("batch-april.eml")));
}

TEST(MimedumpBatch, OutputThatCannotBeWrittenEndsTheRun)
{
    // Every write to /dev/full fails as on a full disk. The device does not exist on all systems,
    // hence the skip.
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    ChildOptions full;
    full.stdoutPath = "/dev/full";
    const std::string march = DataPath("batch-march.eml");
    for (const Strings& mode : {Strings{}, Strings{"--json"}}) {
        Strings args = mode;
        // The same file three times: a run that went on after the first failed write would repeat
        // the error. The file is good, so the status of 1 comes from the output alone.
        args.insert(args.end(), {march, march, march});
        const ChildRun run = RunMimedump(args, full);
        // The expected text below is split after \xa9 because the "c" that follows is a
        // hexadecimal digit and would be read as part of the escape.
        EXPECT_EQ(run.status, 1);
        // Said once, not for every file.
        EXPECT_EQ(run.err,
                  "Erreur d'\xc3\xa9"
                  "criture dans le flux\n");
    }
}

TEST(MimedumpBatch, VersionGoesToStandardOutput)
{
    const ChildRun run = RunMimedump({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The version is joined to the text at compile time, so MIMEVIEW_VERSION must be a string
    // literal.
    EXPECT_EQ(run.out, "mimedump " MIMEVIEW_VERSION "\n");
}
