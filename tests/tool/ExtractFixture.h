// The fixture of the mimedump --extract tests: an empty folder to extract into, and the
// run of mimedump on a fixture message.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ToolSupport.h"

class MimedumpExtract : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(out); }

    testsupport::ChildRun Extract(const std::string& fixture,
                                  const testsupport::ChildOptions& options = {})
    {
        return testsupport::RunMimedump({"--extract", out, testsupport::DataPath(fixture)},
                                        options);
    }

    testsupport::TempDir temp;
    const std::string out = temp.File("out");
};
