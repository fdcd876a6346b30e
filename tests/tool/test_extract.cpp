// mimedump --extract end to end: where each attachment lands, under which name, and what is
// never touched.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "NameCases.h"
#include "classlib/FileNames.h"
#include "ExtractFixture.h"
#include "ToolSupport.h"

using testsupport::ChildOptions;
using testsupport::ChildRun;
using testsupport::DataPath;
using testsupport::kOpenError;
using testsupport::ReadFile;
using testsupport::RunMimedump;
using testsupport::TempDir;
using testsupport::Tree;
using testsupport::WriteFile;
using Strings = std::vector<std::string>;
using Files = std::map<std::string, std::string>;
namespace fs = std::filesystem;

// Extracts one message into an empty folder and compares the whole folder, so an extra file fails
// the test as much as a missing one.
TEST_F(MimedumpExtract, NamesFilesSafelyAndNumbersClashes)
{
    // Attachments: report.pdf twice, "../../escape.txt", "..\..\win.ini", and a
    // uuencoded block named by its "begin" line.
    const ChildRun run = Extract("dump-extract.eml");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    // Clashes are settled in message order: the first report.pdf keeps its name and the second
    // becomes report-1.pdf. The names with "../" and "..\" are cut down to their last part.
    const std::map<std::string, std::string> expected = {
        {"report.pdf", "first\n"},  {"report-1.pdf", "second\n"},
        {"escape.txt", "escape\n"}, {"win.ini", "win\n"},
        {"hi.txt", "Hi!"},
    };
    EXPECT_EQ(Tree(out), expected);
    // Nothing landed beside or above the target folder.
    const auto beside = std::filesystem::directory_iterator(temp.Path());
    // The one entry is `out` itself; an attachment that climbed a level would make it two.
    EXPECT_EQ(std::distance(begin(beside), end(beside)), 1);
}

// Names already taken by a file, a link to a file and a link to nothing are all passed over in
// favour of the next number.
TEST_F(MimedumpExtract, NeverReplacesAFileNorFollowsALink)
{
    WriteFile(temp.File("target"), "target");
    WriteFile(out + "/report.pdf", "keep");
    std::filesystem::create_symlink("../target", out + "/escape.txt");
    // A link that leads nowhere is the harder case: a plain open for writing would create
    // `nowhere` through it, outside the folder.
    std::filesystem::create_symlink("../nowhere", out + "/win.ini");

    const ChildRun run = Extract("dump-extract.eml");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // report.pdf is taken, so the two attachments of that name move on to report-1.pdf and
    // report-2.pdf, still in message order.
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
    // report.pdf to report-2.pdf now exist, so numbering goes on at 3; hi.txt exists once and
    // gives hi-1.txt.
    EXPECT_EQ(ReadFile(out + "/report-3.pdf"), "first\n");
    EXPECT_EQ(ReadFile(out + "/report-4.pdf"), "second\n");
    EXPECT_EQ(ReadFile(out + "/hi-1.txt"), "Hi!");
}

// The target folder must exist beforehand. It is never made by the tool, unlike the folders for
// single messages inside it.
TEST_F(MimedumpExtract, FolderThatCannotBeOpenedIsAnError)
{
    const std::string missing = temp.File("no-such-folder");
    const ChildRun run = RunMimedump({"--extract", missing, DataPath("dump-extract.eml")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Impossible d'ouvrir le fichier " + missing + "\n");
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A plain file given as the target fails with the same message as a missing folder.
    WriteFile(temp.File("plain-file"), "");
    const ChildRun notFolder =
        RunMimedump({"--extract", temp.File("plain-file"), DataPath("dump-extract.eml")});
    EXPECT_EQ(notFolder.status, 1);
    EXPECT_EQ(notFolder.err, "Impossible d'ouvrir le fichier " + temp.File("plain-file") + "\n");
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
        // Only one message is given, so the error has no file name in front, whichever the mode.
        EXPECT_EQ(run.err, std::string(kOpenError) + folder + "\n");
    }
    EXPECT_TRUE(Tree(temp.Path()).empty());
}

// Attachment names that try to climb out of the folder, name another place, hide control
// characters, or are too long or not names at all. Each lands in the chosen folder, once.
TEST_F(MimedumpExtract, HostileAttachmentNamesStayInTheChosenFolder)
{
    // A working folder apart from `out`, so that a file written relative to it would show up
    // there.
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
    // The order matters. The names attachment-12 to attachment-15 come from the position in this
    // list, and the last check counts on "up.txt" being second. Encoded names are decoded before
    // they are cut: =2E=2E=2F is "../", which leaves encoded.txt. The long ASCII name is shortened
    // ahead of its extension, so ".txt" survives. The long UTF-8 name keeps 254 bytes, which is
    // 127 whole two-byte characters; an odd length would split one.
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
        // Puts a backslash before each backslash and quote, so `..\..\windows.txt` travels with
        // its backslashes doubled and is read back as written.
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
        // The number in the data ties each file to its case, so a right name with another
        // attachment's content fails too.
        const std::string data = "data " + std::to_string(i + 1) + "\n";
        message += "--n\nContent-Type: application/octet-stream; name=" + quoted(cases[i].name) +
                   "\n\n" + data;
        // The extracted data ends its line with CRLF though the message is written with LF: "data
        // 1\n" is 7 characters, and the "\r" goes in at index 6. Each case needs a different
        // `file`, since a repeated key would overwrite an earlier entry.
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
    // The one extra file is names.eml; the empty `cwd` folder does not count.
    EXPECT_EQ(Tree(temp.Path()).size(), expected.size() + 1)
        << "the folder's files and the message";
    // Fails only if the file holds this test's second attachment, so a /tmp/up.txt from elsewhere
    // does no harm. The existence check comes first so that a missing file is not read.
    EXPECT_FALSE(fs::exists("/tmp/up.txt") && ReadFile("/tmp/up.txt") == "data 2\r\n");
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
    // The tool is copied because the unprivileged user may have no access to the build folder.
    const std::string tool = temp.File("mimedump");
    fs::copy_file(MIMEDUMP_PATH, tool);
    fs::permissions(tool, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);

    ChildOptions nobody;
    nobody.asNobody = true;
    // `RunMimedump` always starts the tool at its build path, so the copy is started through
    // `RunChild`.
    const ChildRun run = testsupport::RunChild(tool, {"--extract", dropBox, file}, nobody);
    // Status 125 stands for a child that could not change user, which says nothing about the tool.
    if (run.status == 125)
        GTEST_SKIP() << "running as root without the right to become an unprivileged user";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The folder's owner had no right to list it either, and `Tree` needs that right.
    fs::permissions(dropBox, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(Tree(dropBox).size(), 5u);
    EXPECT_EQ(ReadFile(dropBox + "/report.pdf"), "first\n");
}

// Checks the names on disk against the shared table of saved names. The attachments of
// saved-names.eml must stay in the order of that table, as both are matched by position.
TEST_F(MimedumpExtract, FilesGetTheSavedNamesTheListingShows)
{
    const ChildRun run = Extract("saved-names.eml");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    Files expected;
    const auto& cases = testsupport::SavedNameCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // An empty `saved` means that no usable name was left, and the file is then called after
        // its position, counted from 1.
        const std::string name =
            cases[i].saved.empty() ? "attachment-" + std::to_string(i + 1) : cases[i].saved;
        expected[name] = "attachment " + std::to_string(i + 1) + ": " + cases[i].label + "\n";
    }
    EXPECT_EQ(Tree(out), expected);
}
