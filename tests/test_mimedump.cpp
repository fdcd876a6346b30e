// mimedump run as the user runs it: a child process, its output and its exit status.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support.h"

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace {

using testsupport::DataPath;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// What one run leaves behind. The out member stays empty when Limits sends standard output to a
// path.
struct Result {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

// Restrictions set in the child after the fork, so the test process keeps its own limits.
// RLIM_INFINITY leaves the inherited limit as it is.
struct Limits {
    std::string stdoutPath;  // standard output goes here instead of being captured
    rlim_t fileSize = RLIM_INFINITY;
    rlim_t openFiles = RLIM_INFINITY;
};

// The environment of the child: ours, with a fixed time zone and locale.
std::vector<std::string> ChildEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry = *e;
        // The variables set below are dropped first, since with two TZ entries the one that counts
        // would depend on who reads the block. The LANG prefix also removes LANGUAGE.
        if (!entry.starts_with("TZ=") && !entry.starts_with("LC_") && !entry.starts_with("LANG"))
            env.emplace_back(entry);
    }
    env.emplace_back("TZ=UTC");
    env.emplace_back("LC_ALL=C");
    return env;
}

// Sets the soft and the hard limit to the same value, so that an unprivileged child cannot raise
// it again.
void SetLimit(int resource, rlim_t value)
{
    if (value == RLIM_INFINITY)
        return;
    const rlimit limit{value, value};
    ::setrlimit(resource, &limit);
}

// Runs the program to its end and returns its output and status. The argument and environment
// arrays are built first, then the child redirects its output and calls execve while the parent
// drains both pipes and reaps it. A failed pipe or fork throws; a failed execve shows up as status
// 127.
Result RunMimedump(const std::vector<std::string>& args, const Limits& limits = {})
{
    // The argv pointers lead into these strings, so the vector must be complete before they are
    // taken and must stay alive until execve. The environment below follows the same rule.
    std::vector<std::string> argStrings = {MIMEDUMP_PATH};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings)
        argv.push_back(a.data());
    // execve finds the end of the array by this null pointer.
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = ChildEnvironment();
    std::vector<char*> envp;
    for (auto& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // Close-on-exec applies to these descriptors but not to the copies dup2 makes, so the new
    // program holds the pipes only as its standard output and error.
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    // The child allocates nothing here, as the strings and arrays were built before the fork. It
    // leaves by _exit, so a failed execve does not run the test program's exit handlers or flush
    // its copied buffers.
    if (pid == 0) {
        // With a path given, the child's end of the output pipe is simply closed, and the parent
        // reads an immediate end of file there.
        int outFd = outPipe[1];
        if (!limits.stdoutPath.empty())
            outFd = ::open(limits.stdoutPath.c_str(), O_WRONLY);
        ::dup2(outFd, STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        // Descriptors inherited from the test runner would otherwise count against the openFiles
        // limit. This has to follow the dup2 calls, because it closes the pipe ends they copy
        // from.
        for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd)
            ::close(fd);
        // An ignored SIGXFSZ turns a write beyond the size limit into a short write.
        std::signal(SIGXFSZ, SIG_IGN);
        // Limits and ignored signals both survive execve, so they are in force from the program's
        // first instruction.
        SetLimit(RLIMIT_FSIZE, limits.fileSize);
        SetLimit(RLIMIT_NOFILE, limits.openFiles);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    // The parent's copies of the write ends are closed by now; if one were still open, the pipe
    // would not report end of file and the loop below would wait for ever.
    Result result;
    // Both pipes are watched together. Reading one to its end first could deadlock, with the child
    // blocked on the other pipe once that was full.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A finished pipe has descriptor -1, which poll ignores. The test is for any event and
            // not just POLLIN, since a pipe closed with nothing left to read may report POLLHUP
            // alone; the read then returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                // Appending by length keeps NUL bytes in the output.
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // Marks the pipe as finished for poll and for the check above; the loop ends when
                // both are.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Waiting comes after the draining, because a child blocked on a full pipe would not exit.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by SIGABRT, signal 6, gives 134, the way a shell reports it.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// Every entry of a folder: a file's bytes, or "-> target" for a symbolic link.
std::map<std::string, std::string> Listing(const std::string& folder)
{
    namespace fs = std::filesystem;
    // The map sorts by name, so the unspecified order of directory_iterator does not affect
    // comparisons.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Links are tested first because reading one as a file would follow it. The stored target
        // is returned even when nothing exists there.
        if (entry.is_symlink())
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        else
            entries[name] = ReadFile(entry.path().string());
    }
    return entries;
}

}  // namespace

TEST(Mimedump, JsonHoldsTheWholeMessage)
{
    const Result run = RunMimedump({"--json", DataPath("dump-message.eml")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "{\"header\": [\"FROM=Alice Martin <alice@example.org>\", "
              "\"TO=Bj\xc3\xb6rn <bjorn@example.net>\", \"SUBJECT=Dump sample\"], "
              "\"body\": [\"Preamble for old readers.\", "
              "\"Caf\xc3\xa9 \\\"au lait\\\" with a back\\\\slash,\\r\\na\\u0009tab and a soft "
              "break.\\r\\n\", "
              "\"<attached file:dot.png IMAGE/PNG>\", "
              "\"<attached file:unknow2 APPLICATION/X-MIMEDUMP-SAMPLE>\", "
              "\"<included file:>\"], "
              "\"attachments\": ["
              "{\"name\": \"dot.png\", \"file_name\": \"dot.png\", \"content_type\": \"IMAGE/PNG\", "
              "\"size\": 69, "
              "\"sha256\": \"a07275e0e387960d99b4f296d6e91d8015a164f293638738b78c39113d1a1100\"}, "
              "{\"name\": \"unknow2\", \"file_name\": \"unknow2\", "
              "\"content_type\": \"APPLICATION/X-MIMEDUMP-SAMPLE\", \"size\": 6, "
              "\"sha256\": \"17e88db187afd62c16e5debf3e6527cd006bc012bc90b51a810cd80c2d511f43\"}, "
              "{\"name\": \"*.\", \"file_name\": \"\", \"content_type\": \"\", \"size\": 3, "
              "\"sha256\": \"ca51ce1fb15acc6d69b8a5700256172fcc507e02073e6f19592e341bd6508ab8\"}"
              "]}\n");
}

TEST(Mimedump, JsonShowsDecodedFoldedHeaderFieldsAndTheDate)
{
    // The tool runs with TZ=UTC and the C locale: the date shows in UTC, in ICU's formats for
    // it (a narrow no-break space before AM).
    const Result run = RunMimedump({"--json", DataPath("headers-folded.eml")});
    EXPECT_EQ(run.status, 0);
    // 10:00 at +0100 is 9:00 in UTC, which DATE shows, while GMTDate keeps the field as it was
    // sent. The literal is split before AM because a hex escape takes in every hex digit that
    // follows, and A is one.
    EXPECT_EQ(run.out,
              "{\"header\": [\"SUBJECT=R\xc3\xa9union du lundi\", "
              "\"FROM=Andr\xc3\xa9 <andre@example.fr>\", "
              "\"TO=Alice <alice@example.org>,\\u0009Bob <bob@example.org>\", "
              "\"DATE=Monday, December 21, 2026 9:00:00\xe2\x80\xaf" "AM\", "
              "\"GMTDate=Mon, 21 Dec 2026 10:00:00 +0100\"], "
              "\"body\": [\"Bonjour,\", \"la r\xc3\xa9union est lundi.\"], "
              "\"attachments\": []}\n");
}

TEST(Mimedump, TextShowsHeaderBodyAndOneLinePerAttachment)
{
    const Result run = RunMimedump({DataPath("dump-message.eml")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The decoded entry ends in CR LF of its own and the dump adds its newline after it, hence
    // "\r\n\n". Attachment columns are separated by tabs, so the missing type of the last one
    // leaves two tabs side by side.
    EXPECT_EQ(run.out,
              "FROM=Alice Martin <alice@example.org>\n"
              "TO=Bj\xc3\xb6rn <bjorn@example.net>\n"
              "SUBJECT=Dump sample\n"
              "\n"
              "Preamble for old readers.\n"
              "Caf\xc3\xa9 \"au lait\" with a back\\slash,\r\na\ttab and a soft break.\r\n\n"
              "<attached file:dot.png IMAGE/PNG>\n"
              "<attached file:unknow2 APPLICATION/X-MIMEDUMP-SAMPLE>\n"
              "<included file:>\n"
              "\n"
              "dot.png\tIMAGE/PNG\t69\n"
              "unknow2\tAPPLICATION/X-MIMEDUMP-SAMPLE\t6\n"
              "*.\t\t3\n");
}

TEST(Mimedump, EightBitTextIsShownAsWindows1252)
{
    // Body lines: windows-1252 letters, the five unassigned bytes, valid UTF-8, UTF-8
    // spoilt by one stray byte, and control characters; the subject decodes to Latin-1.
    const Result json = RunMimedump({"--json", DataPath("dump-8bit.eml")});
    EXPECT_EQ(json.status, 0);
    // A line counts as UTF-8 only if all of it is valid. In the mixed line the stray byte spoils
    // that, so C3 A9 FF is read byte by byte and gives three letters instead of one accented
    // letter. The unassigned bytes keep their number, 0x81 becoming U+0081.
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
    // Text mode decodes the same way but escapes nothing: ESC and DEL go out as raw bytes, and
    // U+0081 as its two UTF-8 bytes. The last newline is the blank line before the attachment
    // list, written even when that list is empty.
    EXPECT_EQ(text.out,
              "SUBJECT=r\xc3\xa9sum\xc3\xa9\n"
              "\n"
              "caf\xc3\xa9 \xe2\x82\xac \xc5\xb8\n"
              "unassigned \xc2\x81 \xc2\x8d \xc2\x8f \xc2\x90 \xc2\x9d\n"
              "d\xc3\xa9j\xc3\xa0 vu\n"
              "mixed \xc3\x83\xc2\xa9\xc3\xbf\n"
              "esc \x1b[31m red\x7f\n"
              "\n");
}

TEST(Mimedump, SampleMessageParses)
{
    const Result run = RunMimedump({DataPath("../../examples/welcome.eml")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The newlines at both ends make the match cover a whole line of the listing.
    EXPECT_NE(run.out.find("\nwelcome.png\tIMAGE/PNG\t121\n"), std::string::npos) << run.out;
}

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
        // Nothing may come out before the file has been opened, so a reader of the JSON does not
        // get half a document.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Impossible d'ouvrir le fichier " + missing + "\n");
    }
    // "--" lets a file name begin with "-".
    const Result dashed = RunMimedump({"--json", "--", "-no-such.eml"});
    // Status 1 and not 2 shows that the name was taken as a file and not as an unknown option.
    EXPECT_EQ(dashed.status, 1);
    EXPECT_EQ(dashed.err, "Impossible d'ouvrir le fichier -no-such.eml\n");
}

TEST(Mimedump, BadUsageShowsTheUsageLine)
{
    const std::string file = DataPath("dump-message.eml");
    // In the fourth case /tmp is taken as the folder, so the file is what is missing. The two
    // modes exclude each other, and --help accepts no file beside it.
    const std::vector<std::vector<std::string>> runs = {
        {},
        {"--json"},
        {"--extract"},
        {"--extract", "/tmp"},
        {"--frobnicate", file},
        {"-j", file},
        {file, file},
        {"--json", file, file},
        {"--json", "--extract", "/tmp", file},
        {"--help", file},
    };
    for (const auto& args : runs) {
        const Result run = RunMimedump(args);
        EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("usage: mimedump ")) << run.err;
    }
}

TEST(Mimedump, HelpGoesToStandardOutput)
{
    const Result run = RunMimedump({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The same usage line as for bad usage, but asked for, so it goes to standard output with
    // status 0.
    EXPECT_TRUE(run.out.starts_with("usage: mimedump ")) << run.out;
    EXPECT_NE(run.out.find("--extract DIR FILE"), std::string::npos);
}

TEST(Mimedump, OutputThatCannotBeWrittenIsAnError)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    Limits limits;
    // Opening succeeds and writing fails, so the error must be noticed even if it appears only
    // when buffered output is flushed.
    limits.stdoutPath = "/dev/full";
    for (const std::string mode : {"", "--json"}) {
        std::vector<std::string> args = {DataPath("dump-message.eml")};
        // Text mode has no option of its own; passing the empty string would add an argument.
        if (!mode.empty())
            args.insert(args.begin(), mode);
        const Result run = RunMimedump(args, limits);
        EXPECT_EQ(run.status, 1) << mode;
        EXPECT_EQ(run.err, "Erreur d'\xc3\xa9" "criture dans le flux\n");
    }
}

// Gives each test a fresh target folder one level below the temporary one, so that files landing
// beside the target can be seen.
class MimedumpExtract : public ::testing::Test {
protected:
    // The folder has to exist beforehand, as mimedump reports a missing one instead of creating
    // it.
    void SetUp() override { std::filesystem::create_directory(out); }

    Result Extract(const std::string& fixture, const Limits& limits = {})
    {
        return RunMimedump({"--extract", out, DataPath(fixture)}, limits);
    }

    // Must stay ahead of out, whose initializer calls it; members are initialized in the order of
    // declaration.
    TempDir temp;
    const std::string out = temp.File("out");
};

TEST_F(MimedumpExtract, NamesFilesSafelyAndNumbersClashes)
{
    // Attachments: report.pdf twice, "../../escape.txt", "..\..\win.ini", and a
    // uuencoded block without a name.
    const Result run = Extract("dump-extract.eml");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    // Only the last part of a path is kept, with either kind of slash as separator. The clash
    // number goes before the extension, and the nameless block is called after its position, the
    // fifth.
    const std::map<std::string, std::string> expected = {
        {"report.pdf", "first\n"},
        {"report-1.pdf", "second\n"},
        {"escape.txt", "escape\n"},
        {"win.ini", "win\n"},
        {"attachment-5", "Hi!"},
    };
    EXPECT_EQ(Listing(out), expected);
    // Nothing landed beside or above the target folder.
    const auto beside = std::filesystem::directory_iterator(temp.Path());
    // The single entry is the target folder itself.
    EXPECT_EQ(std::distance(begin(beside), end(beside)), 1);
}

TEST_F(MimedumpExtract, NeverReplacesAFileNorFollowsALink)
{
    WriteFile(temp.File("target"), "target");
    WriteFile(out + "/report.pdf", "keep");
    // Link targets are relative to the folder holding the link, so these lead to its parent. One
    // target exists and the other does not: writing through the first would change target, and
    // creating through the second would make nowhere.
    std::filesystem::create_symlink("../target", out + "/escape.txt");
    std::filesystem::create_symlink("../nowhere", out + "/win.ini");

    const Result run = Extract("dump-extract.eml");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // A link takes up its name just as a file does, even if it leads nowhere. With report.pdf
    // already present, the two attachments of that name move on to 1 and 2.
    const std::map<std::string, std::string> expected = {
        {"report.pdf", "keep"},
        {"report-1.pdf", "first\n"},
        {"report-2.pdf", "second\n"},
        {"escape.txt", "-> ../target"},
        {"escape-1.txt", "escape\n"},
        {"win.ini", "-> ../nowhere"},
        {"win-1.ini", "win\n"},
        {"attachment-5", "Hi!"},
    };
    EXPECT_EQ(Listing(out), expected);
    EXPECT_EQ(ReadFile(temp.File("target")), "target");
    EXPECT_FALSE(std::filesystem::exists(temp.File("nowhere")));

    // A second run numbers on past everything the first one wrote.
    EXPECT_EQ(Extract("dump-extract.eml").status, 0);
    // The names up to report-2.pdf are taken, so the pair gets 3 and 4. A name without an
    // extension has the number added at its end.
    EXPECT_EQ(ReadFile(out + "/report-3.pdf"), "first\n");
    EXPECT_EQ(ReadFile(out + "/report-4.pdf"), "second\n");
    EXPECT_EQ(ReadFile(out + "/attachment-5-1"), "Hi!");
}

TEST_F(MimedumpExtract, FolderThatCannotBeOpenedIsAnError)
{
    const std::string missing = temp.File("no-such-folder");
    const Result run = RunMimedump({"--extract", missing, DataPath("dump-extract.eml")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Impossible d'ouvrir le fichier " + missing + "\n");
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A path that exists but is no folder must give the same error as a missing one.
    WriteFile(temp.File("plain-file"), "");
    const Result notFolder =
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
    // creating the first file fails (also for root, unlike a read-only folder).
    Limits limits;
    limits.openFiles = 4;
    const Result run = Extract("dump-extract.eml", limits);
    EXPECT_EQ(run.status, 1);
    // The error names the attachment and not the folder, so the folder did open: the message file
    // no longer holds a descriptor by then.
    EXPECT_EQ(run.err, "Impossible de cr\xc3\xa9" "er le fichier " + out + "/report.pdf\n");
    EXPECT_TRUE(Listing(out).empty());
}

namespace {

// small.txt, then big.bin of `bigLines` lines of 70 characters (72 bytes decoded), then
// never.txt.
std::string ThreeAttachments(int bigLines)
{
    // The three parts stand for before, at and after a failure. For instance, 2000 lines decode to
    // 144000 bytes and 30000 lines to 2160000.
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
    message += "--parts\n"
               "Content-Type: application/octet-stream; name=\"never.txt\"\n"
               "\n"
               "never\n"
               "--parts--\n";
    return message;
}

}  // namespace

TEST_F(MimedumpExtract, ShortWriteLeavesNoPartialFile)
{
    const std::string file = temp.File("big.eml");
    // The test process writes the message itself and is not bound by the child's size limit.
    WriteFile(file, ThreeAttachments(2000));

    // A file size limit below the 144000 bytes of big.bin makes its write come up short.
    Limits limits;
    limits.fileSize = 65536;
    const Result run = RunMimedump({"--extract", out, file}, limits);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Erreur d'\xc3\xa9" "criture dans le flux\n");
    // The attachment finished before the failure stays and the partial one is removed. never.txt
    // would fit under the limit, so its absence shows that extraction stops at the first error.
    const std::map<std::string, std::string> expected = {{"small.txt", "small\r\n"}};
    EXPECT_EQ(Listing(out), expected);
}

TEST_F(MimedumpExtract, LargeAttachmentThatDoesNotFitLeavesNoFile)
{
    // Attachments of a megabyte and more are reserved on disk before they are written; the reservation fails
    // beyond the file size limit as it would on a full disk.
    const std::string file = temp.File("big.eml");
    // 2160000 bytes is large enough for the reservation and also above the limit of 1048576, so
    // the failure comes before any data is written.
    WriteFile(file, ThreeAttachments(30000));
    Limits limits;
    limits.fileSize = 1 << 20;
    const Result run = RunMimedump({"--extract", out, file}, limits);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Erreur d'\xc3\xa9" "criture dans le flux\n");
    const std::map<std::string, std::string> expected = {{"small.txt", "small\r\n"}};
    EXPECT_EQ(Listing(out), expected);
}
