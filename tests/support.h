// Helpers shared by the tests: fixture paths and files, pinned zone and locale, a child
// process runner, folder listings, and the document fixture.
#pragma once

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "Encoders.h"
#include "MimeDocs.h"
#include "classlib/MimeTable.h"

namespace testsupport {

// The system's error texts up to the file name they end with.
inline constexpr std::string_view kOpenError = "Impossible d'ouvrir le fichier ";
inline constexpr std::string_view kCreateError =
    "Impossible de cr\xc3\xa9"
    "er le fichier ";
inline constexpr std::string_view kWriteError =
    "Erreur d'\xc3\xa9"
    "criture dans le flux";

inline std::string DataPath(const std::string& name)
{
    return std::string(TEST_DATA_DIR) + "/" + name;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::string> Entries(const mimedocs::StringList& list)
{
    return {list.Lines().begin(), list.Lines().end()};
}

// A fresh temporary folder, removed with its files at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets environment variables (and the C library's zone) for its lifetime and puts the old
// values back afterwards.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv();

    // nullptr unsets the variable.
    void Set(const char* name, const char* value);
    // Dates show in this zone and in this locale's formats (LC_ALL; LC_TIME and LANG unset).
    void PinZoneAndLocale(const char* tz, const char* locale);

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// How a child process is run: by default in our folder, with our environment but for a
// fixed zone and locale (TZ=UTC, LC_ALL=C), standard input empty, its output captured.
struct ChildOptions {
    std::string cwd;
    // Run as the unprivileged user when the tests run as root, for whom folder permissions do
    // not count; the child exits with 125 when it cannot drop its privileges.
    bool asNobody = false;
    // Standard output goes to this file instead of being captured.
    std::string stdoutPath;
    // Standard input comes from this file instead of `input`.
    std::string stdinPath;
    // Standard output is a pipe whose reading end is closed before the child starts.
    bool stdoutClosed = false;
    // The child starts with SIGPIPE ignored, as some parents leave it, instead of the default.
    bool pipeSignalIgnored = false;
    std::string input;
    rlim_t fileSize = RLIM_INFINITY;
    rlim_t openFiles = RLIM_INFINITY;
    // "NAME=value" entries added to the environment.
    std::vector<std::string> environment;
};

struct ChildRun {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  const ChildOptions& options = {});

// Every file and link below `root`, by path relative to it, with its bytes ("-> target" for a
// link).
std::map<std::string, std::string> Tree(const std::string& root);

// Tests that name attachments read our small MIME table, not the machine's.
class MimeDocTest : public ::testing::Test {
protected:
    void SetUp() override { mimedocs::SetMimeTypesPath(DataPath("mime.types")); }
    void TearDown() override { mimedocs::SetMimeTypesPath("/etc/mime.types"); }

    // Parses a message given as text (lines end in LF, CR LF or CR).
    void Parse(const std::string& message) { doc.Source().SetText(message); }
    void ParseFile(const std::string& fixture) { doc.Source().LoadFromFile(DataPath(fixture)); }

    std::vector<std::string> Body() const { return Entries(doc.Body()); }
    std::vector<std::string> Header() const { return Entries(doc.Header()); }
    std::vector<std::string> AttachmentNames() const { return Entries(doc.Attachments()); }
    std::string Data(int i) const { return std::string(doc.GetAttachment(i).Data.Bytes()); }

    mimedocs::TMimeDoc doc;
};

// A document test with dates shown for UTC in en_US.
class PinnedDateTest : public MimeDocTest {
protected:
    void SetUp() override
    {
        MimeDocTest::SetUp();
        env_.PinZoneAndLocale("UTC", "en_US.UTF-8");
    }

    ScopedEnv env_;
};

}  // namespace testsupport
