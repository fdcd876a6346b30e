// The inputs the fuzzers once failed on, kept under fuzz/regressions/<target>/, replayed
// through the targets' own checks.
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "FuzzTargets.h"
#include "MailboxTarget.h"
#include "PartTargets.h"
#include "support.h"

namespace {

// Date lines show in a fixed zone and locale, whatever the machine's own are.
class FuzzRegressions : public testsupport::PinnedDateTest {};

}  // namespace

// Every input a fuzzer once failed on is kept under fuzz/regressions/<target>/ and must
// now pass the target's own checks.
TEST_F(FuzzRegressions, Replay)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(FUZZ_REGRESSIONS_DIR);
    struct Target {
        const char* folder;
        const char* (*run)(std::string_view);
    };
    const Target targets[] = {
        {"message", fuzztargets::Message},
        {"load", fuzztargets::Load},
        {"header_words", fuzztargets::HeaderWords},
        {"mail_date", fuzztargets::MailDate},
        {"mailbox", fuzztargets::Mailbox},
        {"html_text", fuzztargets::HtmlText},
        {"tnef", fuzztargets::Tnef},
    };
    int replayed = 0;
    for (const Target& target : targets) {
        const fs::path folder = root / target.folder;
        if (!fs::is_directory(folder))
            continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string input = testsupport::ReadFile(entry.path().string());
            const char* fault = target.run(input);
            EXPECT_EQ(fault, nullptr) << entry.path() << ": " << fault;
            ++replayed;
        }
    }
    if (replayed == 0)
        GTEST_SKIP() << "no fuzz regression inputs are kept";
}
