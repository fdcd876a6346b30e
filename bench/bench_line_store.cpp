// The line store on the shapes that are nearly all line ends: 20 MB of empty CR LF lines, of
// bare CRs, of bare LFs, of uuencoded lines in a text, and 200,000 tiny text parts. The peak
// resident memory of mimedump --json and --extract on each, as MiB and as a ratio to the
// message, and the time of loading and parsing each in this process.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchData.h"
#include "MimeDocs.h"

using namespace mimedocs;

namespace {

constexpr std::size_t kSize = 20 * 1000 * 1000;
constexpr const char* kHead =
    "From: Bench Sender <sender@example.org>\r\nSubject: a shape\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n\r\n";

std::string ShapeMessage(int shape)
{
    std::string message = kHead;
    switch (shape) {
    case 0:
        for (std::size_t i = 0; i < kSize / 2; ++i)
            message += "\r\n";
        break;
    case 1:
        message.append(kSize, '\r');
        break;
    case 2:
        message.append(kSize, '\n');
        break;
    case 3:
        message += "begin 644 data.bin\r\n";
        for (const std::string& line : bench::UULines(bench::RandomBytes(kSize * 45 / 63, 7)))
            message.append(line).append("\r\n");
        message += "`\r\nend\r\n";
        break;
    default:
        message =
            "From: Bench Sender <sender@example.org>\r\n"
            "Content-Type: multipart/mixed; boundary=\"tiny\"\r\n\r\n";
        for (int i = 0; i < 200000; ++i)
            message +=
                "--tiny\r\nContent-Type: text/plain\r\n\r\npart " + std::to_string(i) + "\r\n";
        message += "--tiny--\r\n";
    }
    return message;
}

// The message in a file of its own, for as long as the benchmark runs.
class ShapeFile {
public:
    explicit ShapeFile(int shape)
    {
        const std::string message = ShapeMessage(shape);
        size_ = message.size();
        char path[] = "/tmp/bench-shape-XXXXXX";
        const int fd = ::mkstemp(path);
        path_ = path;
        const bool written = fd >= 0 && ::write(fd, message.data(), message.size()) ==
                                            static_cast<ssize_t>(message.size());
        if (fd >= 0)
            ::close(fd);
        if (!written)
            path_.clear();
    }
    ~ShapeFile() { std::remove(path_.c_str()); }
    const std::string& Path() const { return path_; }
    double MiB() const { return static_cast<double>(size_) / (1 << 20); }

private:
    std::string path_;
    std::size_t size_ = 0;
};

// What this process holds resident now (VmRSS), in MiB: the floor of MimedumpPeakMiB.
double ResidentMiB()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    double kib = 0;
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmRSS: %lf", &kib) == 1)
            break;
    if (status != nullptr)
        std::fclose(status);
    return kib / 1024;
}

// The peak resident memory of `mimedump ARGS FILE` (built beside the benchmarks), in MiB; -1
// when it fails.
double MimedumpPeakMiB(std::vector<std::string> args, const std::string& file)
{
    args.insert(args.begin(), MIMEDUMP_PATH);
    args.push_back(file);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The spawned process shares this one's memory until it execs mimedump, and the peak it
    // reports starts from this process's: the peak is first brought down to what this process
    // holds now, which the message written and freed leaves small.
    ::malloc_trim(0);
    if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, MIMEDUMP_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (spawned != 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// mimedump --json (json0) and --extract (extract1) on each shape: the peak and its ratio to
// the message, against at most 5 x the message + 32 MiB.
void BM_ShapePeakMemory(benchmark::State& state)
{
    const ShapeFile file(static_cast<int>(state.range(0)));
    char folder[] = "/tmp/bench-extract-XXXXXX";
    const bool extract = state.range(1) == 1;
    if (extract && ::mkdtemp(folder) == nullptr) {
        state.SkipWithError("no folder to extract into");
        return;
    }
    double peak = 0;
    for (auto _ : state) {
        peak = MimedumpPeakMiB(extract ? std::vector<std::string>{"--extract", folder}
                                       : std::vector<std::string>{"--json"},
                               file.Path());
        if (extract)
            std::filesystem::remove_all(folder), std::filesystem::create_directory(folder);
    }
    if (extract)
        std::filesystem::remove_all(folder);
    if (peak < 0)
        state.SkipWithError("mimedump failed");
    state.counters["peak_MiB"] = peak;
    state.counters["x_message"] = peak / file.MiB();
    state.counters["target_MiB"] = 5 * file.MiB() + 32;
    state.counters["bench_MiB"] = ResidentMiB();
}
BENCHMARK(BM_ShapePeakMemory)
    ->ArgNames({"crlf0_cr1_lf2_uu3_parts4", "json0_extract1"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_ShapeLoadAndParse(benchmark::State& state)
{
    const ShapeFile file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TMimeDoc doc;
        doc.Source().LoadFromFile(file.Path());
        benchmark::DoNotOptimize(doc.Body().Count());
    }
}
BENCHMARK(BM_ShapeLoadAndParse)
    ->ArgName("crlf0_cr1_lf2_uu3_parts4")
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond);

}  // namespace
