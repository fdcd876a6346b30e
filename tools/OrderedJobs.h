// Work spread over threads whose results are taken in the order the work was given, so that
// the output of many threads is the output of one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mimedump {

class OrderedJobs {
public:
    using Step = std::function<void()>;

    // `threads` workers (1: every job runs on the calling thread, as it is given), or as many
    // as the system lets us make, the calling thread when none; at most `window` jobs wait or
    // run at once, so that memory stays bounded.
    OrderedJobs(int threads, std::size_t window);
    ~OrderedJobs();
    OrderedJobs(const OrderedJobs&) = delete;
    OrderedJobs& operator=(const OrderedJobs&) = delete;

    // Runs `job` on a worker; then `done` runs on the calling thread, after the `done` of
    // every job given before. An exception from `job` comes out of the Submit or Finish that
    // would have run its `done`, instead of it.
    void Submit(Step job, Step done);
    // Waits for every job and runs the `done` steps still due.
    void Finish();

private:
    struct Slot {
        Step job;
        Step done;
        bool finished = false;
        std::exception_ptr error;
    };
    void Work();
    void CompleteFront();

    std::size_t window_;
    int threads_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable finished_;
    std::deque<std::shared_ptr<Slot>> queued_;   // not yet taken by a worker
    std::deque<std::shared_ptr<Slot>> inOrder_;  // every slot whose `done` is due
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace mimedump
