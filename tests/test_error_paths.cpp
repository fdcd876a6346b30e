// Every way opening and saving can fail in the document: the error carries its text and the
// document keeps what it held. mimedump's own failures are in tests/tool/.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

using namespace mimedocs;
using testsupport::DataPath;
using testsupport::kCreateError;
using testsupport::kOpenError;
using testsupport::kWriteError;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using Strings = std::vector<std::string>;

namespace {

// Everything a document shows, to tell whether a failed command changed any of it.
struct Snapshot {
    Strings source, header, body, names;
    std::vector<std::string> data;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const TMimeDoc& doc)
{
    Snapshot s{testsupport::Entries(doc.Source()),
               testsupport::Entries(doc.Header()),
               testsupport::Entries(doc.Body()),
               testsupport::Entries(doc.Attachments()),
               {}};
    for (int i = 0; i < doc.Attachments().Count(); ++i)
        s.data.emplace_back(doc.GetAttachment(i).Data.Bytes());
    return s;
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
    testsupport::WriteFile(temp.File("existing.pdf"), "kept");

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
