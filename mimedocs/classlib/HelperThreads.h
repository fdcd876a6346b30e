// Threads that work on the parts of one large text at once (its line split, its decoding),
// counted across the whole process.
#pragma once

#include <cstddef>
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
    // their own (on this one too where no thread can be started), all done on return.
    template <class F>
    static void Run(std::size_t parts, const F& work)
    {
        std::vector<std::jthread> threads;
        threads.reserve(parts - 1);
        for (std::size_t k = 1; k < parts; ++k) {
            try {
                threads.emplace_back(work, k);
            } catch (const std::system_error&) {
                work(k);
            }
        }
        work(0);
    }

private:
    unsigned count_ = 0;
};

}  // namespace mimedocs
