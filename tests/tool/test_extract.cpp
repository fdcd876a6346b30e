// mimedump --extract end to end: where each attachment lands, what is never touched, and
// every way writing can fail (each failing attachment is named, the others still written).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "NameCases.h"
#include "classlib/FileNames.h"
#include "ToolSupport.h"

using testsupport::ChildOptions;
using testsupport::ChildRun;
using testsupport::DataPath;
using testsupport::kCreateError;
using testsupport::kOpenError;
using testsupport::kWriteError;
using testsupport::ReadFile;
using testsupport::RunMimedump;
using testsupport::TempDir;
using testsupport::Tree;
using testsupport::WithFault;
using testsupport::WriteFile;
using Strings = std::vector<std::string>;
using Files = std::map<std::string, std::string>;
namespace fs = std::filesystem;

namespace {}  // namespace

class MimedumpExtract : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(out); }

    ChildRun Extract(const std::string& fixture, const ChildOptions& options = {})
    {
        return RunMimedump({"--extract", out, DataPath(fixture)}, options);
    }

    TempDir temp;
    const std::string out = temp.File("out");
};

TEST_F(MimedumpExtract, NamesFilesSafelyAndNumbersClashes)
{
    // Attachments: report.pdf twice, "../../escape.txt", "..\..\win.ini", and a
    // uuencoded block named by its "begin" line.
    const ChildRun run = Extract("dump-extract.eml");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    const std::map<std::string, std::string> expected = {
        {"report.pdf", "first\n"},  {"report-1.pdf", "second\n"},
        {"escape.txt", "escape\n"}, {"win.ini", "win\n"},
        {"hi.txt", "Hi!"},
    };
    EXPECT_EQ(Tree(out), expected);
    // Nothing landed beside or above the target folder.
    const auto beside = std::filesystem::directory_iterator(temp.Path());
    EXPECT_EQ(std::distance(begin(beside), end(beside)), 1);
}

TEST_F(MimedumpExtract, NeverReplacesAFileNorFollowsALink)
{
    WriteFile(temp.File("target"), "target");
    WriteFile(out + "/report.pdf", "keep");
    std::filesystem::create_symlink("../target", out + "/escape.txt");
    std::filesystem::create_symlink("../nowhere", out + "/win.ini");

    const ChildRun run = Extract("dump-extract.eml");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::map<std::string, std::string> expected = {
        {"report.pdf", "keep"},       {"report-1.pdf", "first\n"},
        {"report-2.pdf", "second\n"}, {"escape.txt", "-> ../target"},
        {"escape-1.txt", "escape\n"}, {"win.ini", "-> ../nowhere"},
        {"win-1.ini", "win\n"},       {"hi.txt", "Hi!"},
    };
    EXPECT_EQ(Tree(out), expected);
    EXPECT_EQ(ReadFile(temp.File("target")), "target");
    EXPECT_FALSE(std::filesystem::exists(temp.File("nowhere")));

    // A second run numbers on past everything the first one wrote.
    EXPECT_EQ(Extract("dump-extract.eml").status, 0);
    EXPECT_EQ(ReadFile(out + "/report-3.pdf"), "first\n");
    EXPECT_EQ(ReadFile(out + "/report-4.pdf"), "second\n");
    EXPECT_EQ(ReadFile(out + "/hi-1.txt"), "Hi!");
}

TEST_F(MimedumpExtract, FolderThatCannotBeOpenedIsAnError)
{
    const std::string missing = temp.File("no-such-folder");
    const ChildRun run = RunMimedump({"--extract", missing, DataPath("dump-extract.eml")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Impossible d'ouvrir le fichier " + missing + "\n");
    EXPECT_FALSE(std::filesystem::exists(missing));

    WriteFile(temp.File("plain-file"), "");
    const ChildRun notFolder =
        RunMimedump({"--extract", temp.File("plain-file"), DataPath("dump-extract.eml")});
    EXPECT_EQ(notFolder.status, 1);
    EXPECT_EQ(notFolder.err, "Impossible d'ouvrir le fichier " + temp.File("plain-file") + "\n");
}

TEST_F(MimedumpExtract, FileThatCannotBeCreatedIsAnError)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
    GTEST_SKIP() << "the sanitizer runtimes need descriptors of their own";
#endif
    // Standard input, output, error and the folder take the four descriptors allowed, so
    // creating every file fails (also for root, unlike a read-only folder).
    ChildOptions limits;
    limits.openFiles = 4;
    const ChildRun run = Extract("dump-extract.eml", limits);
    EXPECT_EQ(run.status, 1);
    const std::string create = std::string(kCreateError) + out + "/";
    EXPECT_EQ(run.err, "report.pdf: " + create +
                           "report.pdf\n"
                           "report.pdf: " +
                           create +
                           "report.pdf\n"
                           "escape.txt: " +
                           create +
                           "escape.txt\n"
                           "win.ini: " +
                           create +
                           "win.ini\n"
                           "hi.txt: " +
                           create + "hi.txt\n");
    EXPECT_TRUE(Tree(out).empty());
}

namespace {

// small.txt, then big.bin of `bigLines` lines of 70 characters (72 bytes decoded), then
// never.txt.
std::string ThreeAttachments(int bigLines)
{
    std::string message =
        "MIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"parts\"\n"
        "\n"
        "--parts\n"
        "Content-Type: application/octet-stream; name=\"small.txt\"\n"
        "\n"
        "small\n"
        "--parts\n"
        "Content-Type: application/octet-stream; name=\"big.bin\"\n"
        "\n";
    for (int i = 0; i < bigLines; ++i)
        message += std::string(70, 'x') + "\n";
    message +=
        "--parts\n"
        "Content-Type: application/octet-stream; name=\"never.txt\"\n"
        "\n"
        "never\n"
        "--parts--\n";
    return message;
}

}  // namespace

TEST_F(MimedumpExtract, ShortWriteLeavesNoPartialFileAndTheOthersAreWritten)
{
    const std::string file = temp.File("big.eml");
    WriteFile(file, ThreeAttachments(2000));

    // A file size limit below the 144000 bytes of big.bin makes its write come up short.
    ChildOptions limits;
    limits.fileSize = 65536;
    const ChildRun run = RunMimedump({"--extract", out, file}, limits);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "big.bin: " + std::string(kWriteError) + "\n");
    EXPECT_EQ(Tree(out), (Files{{"small.txt", "small\r\n"}, {"never.txt", "never\r\n"}}));
}

TEST_F(MimedumpExtract, LargeAttachmentThatDoesNotFitLeavesNoFileAndTheOthersAreWritten)
{
    // Attachments of a megabyte and more are reserved on disk before they are written; the
    // reservation fails beyond the file size limit as it would on a full disk.
    const std::string file = temp.File("big.eml");
    WriteFile(file, ThreeAttachments(30000));
    ChildOptions limits;
    limits.fileSize = 1 << 20;
    const ChildRun run = RunMimedump({"--extract", out, file}, limits);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "big.bin: " + std::string(kWriteError) + "\n");
    EXPECT_EQ(Tree(out), (Files{{"small.txt", "small\r\n"}, {"never.txt", "never\r\n"}}));
}

TEST_F(MimedumpExtract, MimedumpOnAFolderFails)
{
    const std::string folder = temp.File("folder.eml");
    fs::create_directory(folder);
    for (const Strings& args :
         {Strings{folder}, Strings{"--json", folder}, Strings{"--extract", out, folder}}) {
        const ChildRun run = RunMimedump(args);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string(kOpenError) + folder + "\n");
    }
    EXPECT_TRUE(Tree(temp.Path()).empty());
}

// Attachment names that try to climb out of the folder, name another place, hide control
// characters, or are too long or not names at all. Each lands in the chosen folder, once.
TEST_F(MimedumpExtract, HostileAttachmentNamesStayInTheChosenFolder)
{
    const std::string cwd = temp.File("cwd");
    fs::create_directories(cwd);

    struct Case {
        std::string name;  // as the message gives it
        std::string file;  // the file it becomes in the folder
    };
    const std::string longName = std::string(1000, 'L') + ".txt";
    std::string longUtf8;
    for (int i = 0; i < 1000; ++i)
        longUtf8 += "\xc3\xa9";
    const std::vector<Case> cases = {
        {"../outside.txt", "outside.txt"},
        {"../../../../../../../../tmp/up.txt", "up.txt"},
        {temp.File("absolute.txt"), "absolute.txt"},
        {cwd + "/in-cwd.txt", "in-cwd.txt"},
        {"sub/dir/nested.txt", "nested.txt"},
        {"..\\..\\windows.txt", "windows.txt"},
        {"C:\\Windows\\system.ini", "system.ini"},
        {"evil\x01\x1b[2J\x7f.txt", "evil[2J.txt"},
        {"../\x01.\x02./\x03x.txt", "x.txt"},
        {"=?UTF-8?Q?=2E=2E=2Fencoded.txt?=", "encoded.txt"},
        {"=?UTF-8?Q?a=0D=0Ab=00c.txt?=", "abc.txt"},
        {"=?UTF-8?Q?x=2F=2E=2E?=", "attachment-12"},
        {"..", "attachment-13"},
        {".", "attachment-14"},
        {"dir/", "attachment-15"},
        // Windows device names, which a copy to Windows could not open.
        {"CON", "_CON"},
        {"NUL.txt", "_NUL.txt"},
        {"aux", "_aux"},
        {".hidden", ".hidden"},
        {"-rf", "-rf"},
        {"~", "~"},
        {longName, std::string(mimedocs::kMaxFileNameBytes - 4, 'L') + ".txt"},
        {longUtf8, longUtf8.substr(0, 254)},
    };
    // Each name as a quoted string (RFC 5322 3.2.4), so that its backslashes reach the name.
    auto quoted = [](const std::string& name) {
        std::string out = "\"";
        for (const char c : name) {
            if (c == '\\' || c == '"')
                out += '\\';
            out += c;
        }
        return out + "\"";
    };
    std::string message = "Subject: names\nContent-Type: multipart/mixed; boundary=\"n\"\n\n";
    std::map<std::string, std::string> expected;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string data = "data " + std::to_string(i + 1) + "\n";
        message += "--n\nContent-Type: application/octet-stream; name=" + quoted(cases[i].name) +
                   "\n\n" + data;
        expected[cases[i].file] = std::string(data).insert(data.size() - 1, "\r");
    }
    message += "--n--\n";
    const std::string file = temp.File("names.eml");
    WriteFile(file, message);

    ChildOptions inCwd;
    inCwd.cwd = cwd;
    const ChildRun run = RunMimedump({"--extract", out, file}, inCwd);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Tree(out), expected);
    // Nothing beside the folder, in the working folder, or in the /tmp the names aimed at.
    EXPECT_EQ(Tree(cwd), (std::map<std::string, std::string>{}));
    EXPECT_EQ(Tree(temp.Path()).size(), expected.size() + 1)
        << "the folder's files and the message";
    EXPECT_FALSE(fs::exists("/tmp/up.txt") && ReadFile("/tmp/up.txt") == "data 2\r\n");
}

TEST_F(MimedumpExtract, ExtractIntoAReadOnlyFolderFailsAndWritesNothing)
{
    const std::string readOnly = temp.File("read-only");
    fs::create_directory(readOnly);
    // The unprivileged user must reach the message and the folder.
    fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::group_exec |
                                     fs::perms::others_exec | fs::perms::others_read);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    const std::string file = temp.File("message.eml");
    fs::copy_file(DataPath("dump-extract.eml"), file);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);

    // A copy of the tool, since the build folder may lie where that user cannot go.
    const std::string tool = temp.File("mimedump");
    fs::copy_file(MIMEDUMP_PATH, tool);
    fs::permissions(tool, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);

    ChildOptions nobody;
    nobody.asNobody = true;
    const ChildRun run = testsupport::RunChild(tool, {"--extract", readOnly, file}, nobody);
    if (run.status == 125)
        GTEST_SKIP() << "running as root without the right to become an unprivileged user";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::string create = std::string(kCreateError) + readOnly + "/";
    EXPECT_EQ(run.err, "report.pdf: " + create +
                           "report.pdf\n"
                           "report.pdf: " +
                           create +
                           "report.pdf\n"
                           "escape.txt: " +
                           create +
                           "escape.txt\n"
                           "win.ini: " +
                           create +
                           "win.ini\n"
                           "hi.txt: " +
                           create + "hi.txt\n");
    EXPECT_TRUE(fs::is_empty(readOnly));
}

TEST_F(MimedumpExtract, KilledMidWriteLeavesNoFileUnderTheName)
{
    // Killed half-way through big.bin: what was complete stays, nothing else shows.
    const std::string file = temp.File("big.eml");
    WriteFile(file, ThreeAttachments(2000));
    const ChildRun run =
        RunMimedump({"--extract", out, file}, WithFault("MIMEVIEW_FAULT_KILL_AFTER=70000"));
    EXPECT_EQ(run.status, 128 + SIGKILL);
    EXPECT_EQ(Tree(out), (Files{{"small.txt", "small\r\n"}}));
}

// The hidden temporary files of a file system without unnamed files, by name and size.
std::map<std::string, std::uintmax_t> PartialFiles(const std::string& folder)
{
    std::map<std::string, std::uintmax_t> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".mimeview-partial-"))
            found[entry.path().filename().string()] = entry.file_size();
    return found;
}

Files WithoutPartialFiles(Files tree)
{
    std::erase_if(tree, [](const auto& file) { return file.first.starts_with(".mimeview-"); });
    return tree;
}

TEST_F(MimedumpExtract, KilledWithoutUnnamedFilesLeavesOnlyAHiddenFileTheNextRunRemoves)
{
    // big.bin is 1.4 MB, so its blocks are reserved first; the kill comes half-way.
    const std::string file = temp.File("big.eml");
    WriteFile(file, ThreeAttachments(20000));
    ChildOptions killed = WithFault("MIMEVIEW_FAULT_KILL_AFTER=700000");
    killed.environment.push_back("MIMEVIEW_FAULT_NO_TMPFILE=1");
    const ChildRun run = RunMimedump({"--extract", out, file}, killed);
    EXPECT_EQ(run.status, 128 + SIGKILL);
    EXPECT_EQ(WithoutPartialFiles(Tree(out)), (Files{{"small.txt", "small\r\n"}}));
    // One hidden file, as long as what was written: the reservation did not make it longer.
    const auto partial = PartialFiles(out);
    ASSERT_EQ(partial.size(), 1u);
    EXPECT_LT(partial.begin()->second, 1000000u);

    // Another run writing into the folder meanwhile holds the lock on its own hidden file,
    // which stays; so do hidden files of other programs and a link under the prefix.
    const std::string busy = out + "/.mimeview-partial-0123456789abcdef";
    WriteFile(busy, "being written");
    WriteFile(out + "/.other-partial", "not ours");
    fs::create_symlink("../big.eml", out + "/.mimeview-partial-link");
    const int busyFd = ::open(busy.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busyFd, 0);
    ASSERT_EQ(::flock(busyFd, LOCK_EX | LOCK_NB), 0);

    const ChildRun again =
        RunMimedump({"--extract", out, file}, WithFault("MIMEVIEW_FAULT_NO_TMPFILE=1"));
    ::close(busyFd);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "");
    Files tree = WithoutPartialFiles(Tree(out));
    EXPECT_EQ(tree["big.bin"].size(), 20000u * 72);
    tree.erase("big.bin");
    EXPECT_EQ(tree, (Files{{"small.txt", "small\r\n"},
                           {"small-1.txt", "small\r\n"},
                           {"never.txt", "never\r\n"},
                           {".other-partial", "not ours"}}));
    EXPECT_EQ(PartialFiles(out).size(), 2u) << "the busy file and the link";
    EXPECT_EQ(ReadFile(busy), "being written");
    EXPECT_TRUE(fs::is_symlink(out + "/.mimeview-partial-link"));
}

TEST_F(MimedumpExtract, FileSystemWithoutUnnamedFilesKeepsTheSameRules)
{
    // Files are then written under a hidden name and moved to their names once complete: by
    // renameat2(RENAME_NOREPLACE), where that is refused by a link, and where links are
    // refused too over an empty file that claims the name.
    const std::vector<Strings> faults = {
        {"MIMEVIEW_FAULT_NO_TMPFILE=1"},
        {"MIMEVIEW_FAULT_NO_TMPFILE=1", "MIMEVIEW_FAULT_NO_RENAME_NOREPLACE=1"},
        {"MIMEVIEW_FAULT_NO_TMPFILE=1", "MIMEVIEW_FAULT_NO_RENAME_NOREPLACE=1",
         "MIMEVIEW_FAULT_NO_LINK=1"},
    };
    for (const Strings& fault : faults) {
        const std::string label = testing::PrintToString(fault);
        ChildOptions options = WithFault(fault[0]);
        options.environment.insert(options.environment.end(), fault.begin() + 1, fault.end());
        TempDir folder;
        const std::string into = folder.File("out");
        fs::create_directory(into);
        WriteFile(into + "/report.pdf", "keep");
        const ChildRun run =
            RunMimedump({"--extract", into, DataPath("dump-extract.eml")}, options);
        EXPECT_EQ(run.status, 0) << label;
        EXPECT_EQ(run.err, "") << label;
        EXPECT_EQ(Tree(into), (Files{{"report.pdf", "keep"},
                                     {"report-1.pdf", "first\n"},
                                     {"report-2.pdf", "second\n"},
                                     {"escape.txt", "escape\n"},
                                     {"win.ini", "win\n"},
                                     {"hi.txt", "Hi!"}}))
            << label;

        const std::string file = folder.File("big.eml");
        WriteFile(file, ThreeAttachments(2000));
        const std::string small = folder.File("small");
        fs::create_directory(small);
        ChildOptions limited = options;
        limited.fileSize = 65536;
        const ChildRun cut = RunMimedump({"--extract", small, file}, limited);
        EXPECT_EQ(cut.status, 1) << label;
        EXPECT_EQ(cut.err, "big.bin: " + std::string(kWriteError) + "\n") << label;
        EXPECT_EQ(Tree(small), (Files{{"small.txt", "small\r\n"}, {"never.txt", "never\r\n"}}))
            << label;
    }
}

TEST_F(MimedumpExtract, CloseThatReportsLostDataIsAWriteError)
{
    // The file system takes the bytes but reports at close that it could not store them.
    const std::string folder = temp.File("close-fails");
    fs::create_directory(folder);
    for (const char* tmpfile : {"", "MIMEVIEW_FAULT_NO_TMPFILE=1"}) {
        ChildOptions options = WithFault("MIMEVIEW_FAULT_CLOSE=close-fails");
        options.environment.push_back(tmpfile);
        const ChildRun run =
            RunMimedump({"--extract", folder, DataPath("dump-extract.eml")}, options);
        EXPECT_EQ(run.status, 1) << tmpfile;
        EXPECT_EQ(run.err, "report.pdf: " + std::string(kWriteError) +
                               "\n"
                               "report.pdf: " +
                               std::string(kWriteError) +
                               "\n"
                               "escape.txt: " +
                               std::string(kWriteError) +
                               "\n"
                               "win.ini: " +
                               std::string(kWriteError) +
                               "\n"
                               "hi.txt: " +
                               std::string(kWriteError) + "\n")
            << tmpfile;
        EXPECT_TRUE(Tree(folder).empty()) << tmpfile;
    }
}

TEST_F(MimedumpExtract, FolderOneMayWriteButNotListWillDo)
{
    const std::string dropBox = temp.File("drop-box");
    fs::create_directory(dropBox);
    // The unprivileged user reaches the message, the tool and the folder, which it may write
    // into and pass through but not list (mode 0333).
    fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(dropBox, fs::perms::owner_write | fs::perms::owner_exec |
                                 fs::perms::group_write | fs::perms::group_exec |
                                 fs::perms::others_write | fs::perms::others_exec);
    const std::string file = temp.File("message.eml");
    fs::copy_file(DataPath("dump-extract.eml"), file);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    const std::string tool = temp.File("mimedump");
    fs::copy_file(MIMEDUMP_PATH, tool);
    fs::permissions(tool, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);

    ChildOptions nobody;
    nobody.asNobody = true;
    const ChildRun run = testsupport::RunChild(tool, {"--extract", dropBox, file}, nobody);
    if (run.status == 125)
        GTEST_SKIP() << "running as root without the right to become an unprivileged user";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    fs::permissions(dropBox, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(Tree(dropBox).size(), 5u);
    EXPECT_EQ(ReadFile(dropBox + "/report.pdf"), "first\n");
}

TEST_F(MimedumpExtract, FilesGetTheSavedNamesTheListingShows)
{
    const ChildRun run = Extract("saved-names.eml");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    Files expected;
    const auto& cases = testsupport::SavedNameCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string name =
            cases[i].saved.empty() ? "attachment-" + std::to_string(i + 1) : cases[i].saved;
        expected[name] = "attachment " + std::to_string(i + 1) + ": " + cases[i].label + "\n";
    }
    EXPECT_EQ(Tree(out), expected);
}
