// Fixture messages checked whole through the tool: every tests/data/NAME.eml that has a
// NAME.json beside it is run through `mimedump --json` (in UTC and the C locale), and the
// output must be that file byte for byte: header values, body entries, attachment names,
// sizes and SHA-256 digests.
//
// MIMEVIEW_UPDATE_GOLDEN=1 writes each output over its .json instead. The .json files are
// the expectations: read every rewritten one before committing it.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ToolSupport.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> GoldenFixtures()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(TEST_DATA_DIR)) {
        const fs::path path = entry.path();
        if (path.extension() == ".eml" && fs::exists(fs::path(path).replace_extension(".json")))
            names.push_back(path.stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class GoldenMessage : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(GoldenMessage, JsonMatchesItsGoldenFile)
{
    const std::string eml = testsupport::DataPath(GetParam() + ".eml");
    const std::string golden = testsupport::DataPath(GetParam() + ".json");
    // The child runs in UTC and the C locale.
    const testsupport::ChildRun run = testsupport::RunMimedump({"--json", eml});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string& json = run.out;
    const char* update = std::getenv("MIMEVIEW_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        testsupport::WriteFile(golden, json);
        GTEST_SKIP() << "rewrote " << golden;
    }
    EXPECT_EQ(json, testsupport::ReadFile(golden)) << "mimedump --json " << eml;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenMessage, ::testing::ValuesIn(GoldenFixtures()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenMessage);
