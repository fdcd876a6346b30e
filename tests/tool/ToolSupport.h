// What mimedump's tests share: the tool run as a child process, a file's output alone, and
// the file faults of tests/tool/FaultyIo.cpp put under it.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace testsupport {

inline ChildRun RunMimedump(const std::vector<std::string>& args, const ChildOptions& options = {})
{
    return RunChild(MIMEDUMP_PATH, args, options);
}

// The output of `file` alone, in `mode`: what each message of a batch or a mailbox must show.
inline std::string Alone(const std::vector<std::string>& mode, const std::string& file)
{
    std::vector<std::string> args = mode;
    args.push_back(file);
    const ChildRun run = RunMimedump(args);
    EXPECT_EQ(run.status, 0) << file << run.err;
    return run.out;
}

// The options that put the fault `fault` ("MIMEVIEW_FAULT_...=value") under the tool.
inline ChildOptions WithFault(const std::string& fault)
{
    // The sanitizers' runtime would insist on coming first in the library list.
    const char* asan = std::getenv("ASAN_OPTIONS");
    ChildOptions options;
    options.environment = {std::string("LD_PRELOAD=") + FAULTY_IO_PATH, fault,
                           std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                               ":verify_asan_link_order=0"};
    return options;
}

}  // namespace testsupport
