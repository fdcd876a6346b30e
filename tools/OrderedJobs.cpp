#include "OrderedJobs.h"

#include <system_error>

namespace mimedump {

// The workers start with the first job: a run of one message makes no threads.
OrderedJobs::OrderedJobs(int threads, std::size_t window)
    : window_(window < 1 ? 1 : window), threads_(threads)
{}

OrderedJobs::~OrderedJobs()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        queued_.clear();
    }
    work_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void OrderedJobs::Work()
{
    for (;;) {
        std::shared_ptr<Slot> slot;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
            if (stopping_)
                return;
            slot = std::move(queued_.front());
            queued_.pop_front();
        }
        try {
            slot->job();
        } catch (...) {
            slot->error = std::current_exception();
        }
        bool front = false;
        {
            const std::lock_guard lock(mutex_);
            slot->finished = true;
            front = inOrder_.front() == slot;
        }
        // The caller waits only for the job at the front.
        if (front)
            finished_.notify_one();
    }
}

void OrderedJobs::CompleteFront()
{
    std::shared_ptr<Slot> slot;
    {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [this] { return inOrder_.front()->finished; });
        slot = std::move(inOrder_.front());
        inOrder_.pop_front();
    }
    if (slot->error)
        std::rethrow_exception(slot->error);
    slot->done();
}

void OrderedJobs::Submit(Step job, Step done)
{
    if (threads_ > 1 && workers_.empty()) {
        // As many workers as the system lets us make (a limit on the user's processes or a
        // container's tasks may allow fewer); with none, the jobs run on the calling thread.
        try {
            for (int i = 0; i < threads_; ++i)
                workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            if (workers_.empty())
                threads_ = 1;
        }
    }
    if (threads_ <= 1) {
        job();
        done();
        return;
    }
    while (inOrder_.size() >= window_)
        CompleteFront();
    auto slot = std::make_shared<Slot>();
    slot->job = std::move(job);
    slot->done = std::move(done);
    {
        const std::lock_guard lock(mutex_);
        queued_.push_back(slot);
        inOrder_.push_back(std::move(slot));
    }
    work_.notify_one();
}

void OrderedJobs::Finish()
{
    while (!inOrder_.empty())
        CompleteFront();
}

}  // namespace mimedump
