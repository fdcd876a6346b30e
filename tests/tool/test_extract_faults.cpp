// mimedump --extract under every way writing can fail: each failing attachment is named, the
// others still written, and nothing is left half-written under a name.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ExtractFixture.h"
#include "ToolSupport.h"

using testsupport::ChildOptions;
using testsupport::ChildRun;
using testsupport::DataPath;
using testsupport::kCreateError;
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

namespace {

// What mimedump says when each attachment of dump-extract.eml fails with `error(its name)`.
std::string EveryFileFails(const std::function<std::string(const std::string&)>& error)
{
    std::string said;
    for (const std::string name : {"report.pdf", "report.pdf", "escape.txt", "win.ini", "hi.txt"})
        said += name + ": " + error(name) + "\n";
    return said;
}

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
    EXPECT_EQ(run.err, EveryFileFails([&](const std::string& name) { return create + name; }));
    EXPECT_TRUE(Tree(out).empty());
}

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
    EXPECT_EQ(run.err, EveryFileFails([&](const std::string& name) { return create + name; }));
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

namespace {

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

}  // namespace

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
        EXPECT_EQ(run.err,
                  EveryFileFails([](const std::string&) { return std::string(kWriteError); }))
            << tmpfile;
        EXPECT_TRUE(Tree(folder).empty()) << tmpfile;
    }
}
