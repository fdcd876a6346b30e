/*
 * Helpers that give tests a scratch directory, environment changes that undo themselves, a program
 * run with its output captured, and a folder read into a map. RunChild prepares the argument and
 * environment arrays, forks, and StartChild turns the copy into the program while the parent feeds
 * and drains the pipes, then collects the status. ScopedEnv changes the environment of the whole
 * process, and RunChild passes that on except for the zone and locale, which ChildEnvironment
 * fixes.
 */
#include "support.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

TempDir::TempDir()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "mimedocs-test-XXXXXX").string();
    // mkdtemp writes the name it made over the X's in place, so `pattern` is the real path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // A folder a test left without owner rights could not be emptied. The rights are added before
    // the walk steps into it. Links are passed over because permissions() would change their
    // target, which may lie outside.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::~ScopedEnv()
{
    // Newest first, so a name set twice ends at its oldest value: A changed to B, then to C, goes
    // back to B and then to A.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            ::unsetenv(it->first.c_str());
    }
    ::tzset();
}

void ScopedEnv::Set(const char* name, const char* value)
{
    const char* old = std::getenv(name);
    // Copied before the change, since setenv may invalidate what getenv returned. A null option
    // records that the name was not set, so the destructor removes it instead of leaving it empty.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
    ::tzset();
}

void ScopedEnv::PinZoneAndLocale(const char* tz, const char* locale)
{
    Set("TZ", tz);
    Set("LC_ALL", locale);
    // LC_ALL outranks these two only while it is set and not empty; without them the runner's own
    // locale cannot show through.
    Set("LC_TIME", nullptr);
    Set("LANG", nullptr);
}

namespace {

std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// Ours, but for a fixed zone and locale; an entry of `extra` replaces ours of its name.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra)
{
    const auto replaced = [&extra](std::string_view entry) {
        for (const auto& e : extra)
            if (NameOf(e) == NameOf(entry))
                return true;
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry = *e;
        if (!entry.starts_with("TZ=") && !entry.starts_with("LC_") && !entry.starts_with("LANG") &&
            !replaced(entry))
            env.emplace_back(entry);
    }
    env.emplace_back("TZ=UTC");
    env.emplace_back("LC_ALL=C");
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The pointers lead into `strings`, which must outlive them and stay unchanged. The closing null
// is the end mark execve needs.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// RLIM_INFINITY leaves the inherited limit alone.
void SetLimit(int resource, rlim_t value)
{
    if (value == RLIM_INFINITY)
        return;
    const rlimit limit{value, value};
    ::setrlimit(resource, &limit);
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void StartChild(const ChildOptions& options, int in, int out, int err, char** argv,
                             char** envp)
{
    // The file must exist already, as nothing here creates it. A failed open gives -1, which dup2
    // refuses, so the child exits with 126.
    if (!options.stdoutPath.empty())
        out = ::open(options.stdoutPath.c_str(), O_WRONLY);
    if (!options.stdinPath.empty())
        in = ::open(options.stdinPath.c_str(), O_RDONLY);
    if (::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
        ::dup2(err, STDERR_FILENO) < 0)
        ::_exit(126);
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd)
        ::close(fd);
    // After the redirections, so their relative paths start from the runner's folder, while a
    // relative program path starts from `cwd`.
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0)
        ::_exit(126);
    // The user goes last: once it is given up, the process may no longer change its groups.
    if (options.asNobody && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
        ::_exit(125);
    // The runner's own dispositions are not the child's concern.
    ::signal(SIGPIPE, options.pipeSignalIgnored ? SIG_IGN : SIG_DFL);
    SetLimit(RLIMIT_FSIZE, options.fileSize);
    SetLimit(RLIMIT_NOFILE, options.openFiles);
    ::execve(argv[0], argv, envp);
    ::_exit(127);
}

}  // namespace

// Setup failures in the child come back as a status, not an exception: 125 for the change of user,
// 126 for redirection or folder, 127 when the program could not be started.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  const ChildOptions& options)
{
    std::vector<std::string> argStrings = {program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv = Pointers(argStrings);
    std::vector<std::string> envStrings = ChildEnvironment(options.environment);
    std::vector<char*> envp = Pointers(envStrings);

    int inPipe[2], outPipe[2], errPipe[2];
    if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0 ||
        ::pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // With no reader left, the child's writes raise SIGPIPE, or fail with EPIPE where it is
    // ignored. poll skips the -1.
    if (options.stdoutClosed) {
        ::close(outPipe[0]);
        outPipe[0] = -1;
    }
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    // The parent drops its copies of the child's ends next; while it held the write ends, its
    // reads would never reach the end.
    if (pid == 0)
        StartChild(options, inPipe[0], outPipe[1], errPipe[1], argv.data(), envp.data());
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    // The child's standard input is fed and its output drained together, so that neither
    // side waits on a full pipe.
    ChildRun run;
    std::string_view input = options.input;
    // A child that exits without reading its input would otherwise kill the runner by SIGPIPE;
    // ignored, the write fails with EPIPE and the input is closed.
    struct sigaction noPipe {};
    noPipe.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ::sigaction(SIGPIPE, &noPipe, &previous);
    int inFd = inPipe[1];
    if (input.empty()) {
        ::close(inFd);
        inFd = -1;
    }
    pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    // Runs until both outputs end, even if input is left over.
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up counts too: read then returns what is left, and 0 at the end.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            const ssize_t n = ::write(fds[2].fd, input.data(), input.size());
            if (n > 0)
                input.remove_prefix(static_cast<std::size_t>(n));
            // Closing is what shows the child the end of its input.
            if (input.empty() || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                ::close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
    }
    if (fds[2].fd >= 0)
        ::close(fds[2].fd);
    ::sigaction(SIGPIPE, &previous, nullptr);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // As a shell reports it: a child killed by signal 9 gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::map<std::string, std::string> Tree(const std::string& root)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        // Tested first, since is_regular_file follows links. Folders get no entry, so an empty one
        // does not show.
        if (entry.is_symlink())
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            files[name] = ReadFile(entry.path().string());
    }
    return files;
}

}  // namespace testsupport
