// Threads that work on the parts of one large text at once (its line split, its decoding),
// counted across the whole process.
#pragma once

#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace mimedocs {

// The threads one piece of work may start, taken from the process's count and given back
// once it is done: mimedump may load several messages at once, and their parts together
// start no more threads than the machine has cores.
class HelperThreads {
public:
    explicit HelperThreads(unsigned wanted);
    ~HelperThreads();
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    unsigned Count() const { return count_; }

    // Runs work(k) for each k below `parts`: 0 on this thread, the others on threads of
    // their own (on this one too where no thread can be started), all done on return; then
    // raises what the first part that failed raised.
    template <class F>
    static void Run(std::size_t parts, const F& work)
    {
        std::vector<std::exception_ptr> failures(parts);
        auto guarded = [&work, &failures](std::size_t k) {
            try {
                work(k);
            } catch (...) {
                failures[k] = std::current_exception();
            }
        };
        {
            std::vector<std::jthread> threads;
            threads.reserve(parts - 1);
            for (std::size_t k = 1; k < parts; ++k) {
                try {
                    threads.emplace_back(guarded, k);
                } catch (const std::system_error&) {
                    guarded(k);
                }
            }
            guarded(0);
        }
        for (const std::exception_ptr& failure : failures)
            if (failure)
                std::rethrow_exception(failure);
    }

private:
    unsigned count_ = 0;
};

}  // namespace mimedocs
