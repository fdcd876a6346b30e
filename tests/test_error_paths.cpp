// Every way opening, saving and extracting can fail, end to end: the error carries its
// text, the document keeps what it held, and no file lands outside the folder the user
// chose. The plain failures of mimedump (a missing file, a short write, a full output) are
// in test_mimedump.cpp; these are the rest.
#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SafeFileName.h"
#include "support.h"

using namespace mimedocs;
using testsupport::DataPath;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCreateError = "Impossible de cr\xc3\xa9" "er le fichier ";
constexpr std::string_view kOpenError = "Impossible d'ouvrir le fichier ";
constexpr std::string_view kWriteError = "Erreur d'\xc3\xa9" "criture dans le flux";

// Everything a document shows, to tell whether a failed command changed any of it.
struct Snapshot {
    Strings source, header, body, names;
    std::vector<std::string> data;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const TMimeDoc& doc)
{
    Snapshot s{testsupport::Entries(doc.Source()), testsupport::Entries(doc.Header()),
               testsupport::Entries(doc.Body()), testsupport::Entries(doc.Attachments()), {}};
    for (int i = 0; i < doc.Attachments().Count(); ++i)
        s.data.emplace_back(doc.GetAttachment(i).Data.Bytes());
    return s;
}

struct DumpRun {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

enum class As { Caller, Nobody };

// mimedump as a child process working in `cwd`, so that a path climbing out of the chosen
// folder would land in a folder the test looks at. As::Nobody runs it as the unprivileged
// user when the tests run as root, for whom folder permissions do not count; the child
// exits with 125 when it cannot drop its privileges.
DumpRun Mimedump(const Strings& args, const std::string& cwd, As as = As::Caller,
                 const std::string& program = MIMEDUMP_PATH)
{
    const std::string out = cwd + "/.stdout", err = cwd + "/.stderr";
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr) ||
            ::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        if (as == As::Nobody && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(125);
        std::vector<std::string> strings = {program};
        strings.insert(strings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& s : strings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    DumpRun run{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadFile(out),
            ReadFile(err)};
    fs::remove(out);
    fs::remove(err);
    return run;
}

// Every file and link below `root`, with its bytes ("-> target" for a link).
std::map<std::string, std::string> Tree(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        if (entry.is_symlink())
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            files[name] = ReadFile(entry.path().string());
    }
    return files;
}

class ErrorPaths : public testsupport::MimeDocTest {};

}  // namespace

TEST_F(ErrorPaths, OpenThatFailsLeavesTheDocumentAsItWas)
{
    TempDir temp;
    ParseFile("parse-multipart-mixed.eml");
    // A parse would drop these: they show that none ran.
    doc.Header().Add("MARK=header");
    doc.Body().Add("mark");
    const Snapshot before = Take(doc);
    ASSERT_EQ(before.names.size(), 2u);

    for (const std::string& name : {temp.File("absent.eml"), temp.Path(), std::string()}) {
        try {
            doc.Source().LoadFromFile(name);
            ADD_FAILURE() << "no error for " << name;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.what(), std::string(kOpenError) + name);
        }
        EXPECT_TRUE(Take(doc) == before) << name;
    }
}

// A signal caught while a read waits for data (a pipe, a slow file system) interrupts the
// read; that is no error of the file, and the load must go on. Found by fuzz_load, whose
// timer signal broke a pipe load: fuzz/regressions/load/signal-during-pipe-read.
TEST_F(ErrorPaths, SignalDuringAReadDoesNotFailTheLoad)
{
    struct sigaction handler {};
    handler.sa_handler = [](int) {};
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = 0;  // no SA_RESTART: the waiting read returns EINTR
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &handler, &previous), 0);

    TempDir temp;
    const std::string fifo = temp.File("pipe.eml");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string message = "Subject: slow\r\n\r\nfirst\r\nsecond\r\n";
    const pthread_t reader = ::pthread_self();
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, message.data(), 20), 20);
        // The reader now waits for the rest; each signal finds it waiting in read().
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::pthread_kill(reader, SIGUSR1);
        }
        ASSERT_EQ(::write(fd, message.data() + 20, message.size() - 20),
                  static_cast<ssize_t>(message.size() - 20));
        ::close(fd);
    });
    try {
        doc.Source().LoadFromFile(fifo);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    writer.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(Header(), Strings{"SUBJECT=slow"});
    EXPECT_EQ(Body(), (Strings{"first", "second"}));
}

TEST_F(ErrorPaths, SaveThatFailsLeavesTheDocumentAsItWas)
{
    TempDir temp;
    ParseFile("parse-multipart-mixed.eml");
    const Snapshot before = Take(doc);
    const TAttachment& report = doc.GetAttachment(1);
    WriteFile(temp.File("existing.pdf"), "kept");

    struct Case {
        std::string target;
        std::string error;
    };
    const std::vector<Case> cases = {
        {temp.File("no-such-folder/report.pdf"),
         std::string(kCreateError) + temp.File("no-such-folder/report.pdf")},
        {temp.Path(), std::string(kCreateError) + temp.Path()},
        {temp.File("existing.pdf/report.pdf"),
         std::string(kCreateError) + temp.File("existing.pdf/report.pdf")},
        {"", std::string(kCreateError)},
        {"/dev/full", std::string(kWriteError)},
    };
    for (const Case& c : cases) {
        try {
            report.Data.SaveToFile(c.target);
            ADD_FAILURE() << "no error for " << c.target;
        } catch (const Exception& e) {
            EXPECT_EQ(e.what(), c.error);
        }
        EXPECT_TRUE(Take(doc) == before) << c.target;
    }
    EXPECT_EQ(ReadFile(temp.File("existing.pdf")), "kept");
    // The record is whole after all of that: a good target gets every byte.
    report.Data.SaveToFile(temp.File("report.pdf"));
    EXPECT_EQ(ReadFile(temp.File("report.pdf")), ReadFile(DataPath("parse-multipart-mixed.pdf")));
}

TEST_F(ErrorPaths, MimedumpOnAFolderFails)
{
    TempDir temp;
    const std::string folder = temp.File("folder.eml");
    fs::create_directory(folder);
    fs::create_directory(temp.File("out"));
    for (const Strings& args : {Strings{folder}, Strings{"--json", folder},
                                Strings{"--extract", temp.File("out"), folder}}) {
        const DumpRun run = Mimedump(args, temp.Path());
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string(kOpenError) + folder + "\n");
    }
    EXPECT_TRUE(Tree(temp.Path()).empty());
}

// Attachment names that try to climb out of the folder, name another place, hide control
// characters, or are too long or not names at all. Each lands in the chosen folder, once.
TEST_F(ErrorPaths, HostileAttachmentNamesStayInTheChosenFolder)
{
    TempDir temp;
    const std::string out = temp.File("out");
    const std::string cwd = temp.File("cwd");
    fs::create_directories(out);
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
        {"CON", "CON"},
        {"NUL.txt", "NUL.txt"},
        {"aux", "aux"},
        {".hidden", ".hidden"},
        {"-rf", "-rf"},
        {"~", "~"},
        {longName, std::string(kMaxFileNameBytes - 4, 'L') + ".txt"},
        {longUtf8, longUtf8.substr(0, 254)},
    };
    std::string message = "Subject: names\nContent-Type: multipart/mixed; boundary=\"n\"\n\n";
    std::map<std::string, std::string> expected;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string data = "data " + std::to_string(i + 1) + "\n";
        message += "--n\nContent-Type: application/octet-stream; name=\"" + cases[i].name +
                   "\"\n\n" + data;
        expected[cases[i].file] = std::string(data).insert(data.size() - 1, "\r");
    }
    message += "--n--\n";
    const std::string file = temp.File("names.eml");
    WriteFile(file, message);

    const DumpRun run = Mimedump({"--extract", out, file}, cwd);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Tree(out), expected);
    // Nothing beside the folder, in the working folder, or in the /tmp the names aimed at.
    EXPECT_EQ(Tree(cwd), (std::map<std::string, std::string>{}));
    EXPECT_EQ(Tree(temp.Path()).size(), expected.size() + 1) << "the folder's files and the message";
    EXPECT_FALSE(fs::exists("/tmp/up.txt") && ReadFile("/tmp/up.txt") == "data 2\r\n");
}

TEST_F(ErrorPaths, ExtractIntoAReadOnlyFolderFailsAndWritesNothing)
{
    TempDir temp;
    const std::string out = temp.File("read-only");
    fs::create_directory(out);
    // The unprivileged user must reach the message and the folder.
    fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::group_exec |
                                     fs::perms::others_exec | fs::perms::others_read);
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    const std::string file = temp.File("message.eml");
    fs::copy_file(DataPath("dump-extract.eml"), file);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write |
                              fs::perms::group_read | fs::perms::others_read);

    // A copy of the tool, since the build folder may lie where that user cannot go.
    const std::string tool = temp.File("mimedump");
    fs::copy_file(MIMEDUMP_PATH, tool);
    fs::permissions(tool, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);

    const DumpRun run = Mimedump({"--extract", out, file}, temp.Path(), As::Nobody, tool);
    if (run.status == 125)
        GTEST_SKIP() << "running as root without the right to become an unprivileged user";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string(kCreateError) + out + "/report.pdf\n");
    EXPECT_TRUE(fs::is_empty(out));
}
